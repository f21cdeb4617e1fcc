-- Schema the MySQL panel's tests read. Loaded as the server's root through its socket.
CREATE DATABASE yjbshop CHARACTER SET utf8mb4;
CREATE DATABASE yjbarchive CHARACTER SET utf8mb4;

CREATE USER 'yjbpanel'@'127.0.0.1' IDENTIFIED BY 'panel-fixture-3Qk8';
CREATE USER 'yjbpanel'@'localhost' IDENTIFIED BY 'panel-fixture-3Qk8';
GRANT ALL PRIVILEGES ON yjbshop.* TO 'yjbpanel'@'127.0.0.1', 'yjbpanel'@'localhost';
GRANT ALL PRIVILEGES ON yjbarchive.* TO 'yjbpanel'@'127.0.0.1', 'yjbpanel'@'localhost';
-- Databases the tests and the benchmark make and drop while the panel shows them.
GRANT ALL PRIVILEGES ON `yjbscratch\_%`.* TO 'yjbpanel'@'127.0.0.1', 'yjbpanel'@'localhost';

USE yjbshop;

CREATE TABLE customers (
  id INT PRIMARY KEY,
  name VARCHAR(40) NOT NULL,
  city VARCHAR(40) NULL
);
INSERT INTO customers VALUES (1, 'Bob', 'Oslo'), (2, 'Alice', 'Lima');

-- Columns in an order that is neither by name nor by key.
CREATE TABLE `order lines` (
  order_id INT NOT NULL,
  `line no` INT NOT NULL,
  product VARCHAR(40) NOT NULL,
  qty INT NOT NULL,
  PRIMARY KEY (order_id, `line no`)
);
INSERT INTO `order lines` VALUES (10, 1, 'pen', 3), (10, 2, 'ink', 1);

-- A reserved word as table and column name.
CREATE TABLE `group` (
  id INT PRIMARY KEY,
  `order` INT NOT NULL,
  label VARCHAR(20) NULL
);

-- No key at all.
CREATE TABLE log (
  logged DATETIME NOT NULL,
  message TEXT NULL
);

CREATE VIEW customer_cities AS SELECT name, city FROM customers;

-- Many rows, made by the server's sequence engine.
CREATE TABLE numbers (
  n INT PRIMARY KEY,
  word VARCHAR(20) NOT NULL
);
INSERT INTO numbers SELECT seq, CONCAT('n', seq) FROM seq_1_to_100000;

USE yjbarchive;

CREATE TABLE old_orders (
  id INT PRIMARY KEY,
  closed DATE NOT NULL
);
