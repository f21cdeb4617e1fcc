SELECT /* who */ name -- the name
FROM customers # all of them
WHERE id < 3 -- first two