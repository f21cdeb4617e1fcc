-- Schema and reports of the shop database.
CREATE TABLE IF NOT EXISTS customers (
  id          INT UNSIGNED NOT NULL AUTO_INCREMENT,
  name        VARCHAR(120) NOT NULL,
  email       VARCHAR(255) NOT NULL UNIQUE,
  created_at  DATETIME     NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `orders` (
  `id`          INT UNSIGNED NOT NULL AUTO_INCREMENT,
  `customer_id` INT UNSIGNED NOT NULL,
  `total`       DECIMAL(10, 2) NOT NULL DEFAULT 0.00,
  `status`      ENUM('open', 'paid', 'void') NOT NULL DEFAULT 'open',
  PRIMARY KEY (`id`),
  KEY `by_customer` (`customer_id`),
  CONSTRAINT `fk_orders_customer` FOREIGN KEY (`customer_id`) REFERENCES customers (id) ON DELETE CASCADE
);

/* Customers with their paid revenue,
   best first. */
SELECT c.name,
       COUNT(o.id)              AS orders,
       COALESCE(SUM(o.total), 0) AS revenue
  FROM customers c
  LEFT JOIN orders o ON o.customer_id = c.id AND o.status = 'paid'
 WHERE c.created_at >= DATE_SUB(NOW(), INTERVAL 1 YEAR)
 GROUP BY c.id, c.name
HAVING revenue > 100
 ORDER BY revenue DESC
 LIMIT 20;

INSERT INTO customers (name, email) VALUES
  ('Ann O''Neil', 'ann@example.org'),
  ("Bob", "bob@example.org");

UPDATE orders SET status = 'void' WHERE status = 'open' AND total = 0;

DELIMITER //
CREATE PROCEDURE close_stale_orders(IN days INT)
BEGIN
  DECLARE affected INT DEFAULT 0;
  UPDATE orders SET status = 'void'
   WHERE status = 'open' AND id IN (SELECT id FROM orders WHERE total < 1);
  SET affected = ROW_COUNT();
  IF affected > 0 THEN
    SELECT CONCAT('closed ', affected, ' orders') AS message;
  END IF;
END //
DELIMITER ;

CREATE VIEW open_totals AS
  SELECT customer_id, SUM(total) AS open_total FROM orders WHERE status = 'open' GROUP BY customer_id;

DROP TABLE IF EXISTS tmp_import;
