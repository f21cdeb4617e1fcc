SELECT
  c.name,
  c.city
FROM
  customers c
WHERE
  c.city = 'Oslo'