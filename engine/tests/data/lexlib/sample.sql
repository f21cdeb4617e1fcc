-- Orders of one customer
CREATE TABLE orders (id INT PRIMARY KEY, note VARCHAR(20) DEFAULT 'it''s');
/* totals
   per order */
SELECT o.id, SUM(o.total) AS `sum` FROM orders o
WHERE o.customer = @cust AND o.note <> "x" # old
GROUP BY o.id;
BEGIN
  SET @n = CASE WHEN @n > 1 THEN 0 ELSE 1 END;
END;
