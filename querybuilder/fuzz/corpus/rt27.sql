SELECT amount -- plain
 + 1 AS more, id FROM orders