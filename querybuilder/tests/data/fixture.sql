-- Schema and rows the query builder tests read. Loaded as the server's root through its socket.
CREATE DATABASE QBTEST CHARACTER SET utf8mb4;
CREATE DATABASE qbother CHARACTER SET utf8mb4;

CREATE USER 'qbtest'@'127.0.0.1' IDENTIFIED BY 'qb-fixture-7Hs2';
CREATE USER 'qbtest'@'localhost' IDENTIFIED BY 'qb-fixture-7Hs2';
GRANT ALL PRIVILEGES ON QBTEST.* TO 'qbtest'@'127.0.0.1', 'qbtest'@'localhost';
GRANT ALL PRIVILEGES ON qbother.* TO 'qbtest'@'127.0.0.1', 'qbtest'@'localhost';
GRANT ALL PRIVILEGES ON qbscratch.* TO 'qbtest'@'127.0.0.1', 'qbtest'@'localhost';
CREATE DATABASE qbscratch CHARACTER SET utf8mb4;
-- Databases the builder window's tests make and drop while a window lists them.
GRANT ALL PRIVILEGES ON `qbwin\_%`.* TO 'qbtest'@'127.0.0.1', 'qbtest'@'localhost';

USE QBTEST;

CREATE TABLE customers (
  id INT PRIMARY KEY,
  name VARCHAR(40) NOT NULL,
  city VARCHAR(40) NULL
);
INSERT INTO customers VALUES
  (1, 'Bob', 'Oslo'), (2, 'Alice', 'Lima'), (3, 'Carol', NULL), (4, 'Dan''s', 'Oslo'), (5, 'Eve', 'Rome');

CREATE TABLE orders (
  id INT PRIMARY KEY,
  customer_id INT NULL,
  amount DECIMAL(10,2) NOT NULL,
  status VARCHAR(10) NOT NULL,
  created DATE NOT NULL
);
INSERT INTO orders VALUES
  (10, 1, 25.00, 'open', '2024-01-05'),
  (11, 1, 70.50, 'paid', '2024-02-11'),
  (12, 2, 5.25, 'paid', '2024-02-12'),
  (13, 3, 120.00, 'void', '2024-03-01'),
  (14, NULL, 9.99, 'open', '2024-03-15'),
  (15, 4, 70.50, 'paid', '2024-04-02'),
  (16, 2, 300.00, 'open', '2024-04-20');

CREATE TABLE `order details` (
  order_id INT NOT NULL,
  `line no` INT NOT NULL,
  product VARCHAR(40) NOT NULL,
  qty INT NOT NULL
);
INSERT INTO `order details` VALUES
  (10, 1, 'pen', 3), (10, 2, 'ink', 1), (11, 1, 'desk', 1), (12, 1, 'pen', 10), (16, 1, 'chair', 4);

-- Names that are reserved words, here and for the reader.
CREATE TABLE `group` (
  `order` INT NOT NULL,
  `left` VARCHAR(10) NOT NULL,
  plain INT NOT NULL
);
INSERT INTO `group` VALUES (1, 'a', 5), (2, 'b', 6), (3, 'c', 7);

CREATE TABLE pairs (a INT NOT NULL, b INT NOT NULL);
INSERT INTO pairs VALUES (1, 2), (2, 2), (3, 1), (4, 8), (5, 5);

-- Small tables for statements of the kind users write by hand: duplicates, NULLs, a self-join.
CREATE TABLE t (a INT NULL, b INT NULL, c VARCHAR(10) NULL);
INSERT INTO t VALUES (1, 2, 'x'), (1, 2, 'x'), (2, 3, 'y'), (3, NULL, 'z'), (NULL, 1, 'x'), (4, 4, NULL), (0, 5, 'y');

CREATE TABLE t1 (id INT NOT NULL, a INT NULL);
INSERT INTO t1 VALUES (1, 10), (2, 20), (3, NULL), (4, 10), (6, 30);

CREATE TABLE t2 (id INT NOT NULL, b INT NULL, KEY ib (b));
INSERT INTO t2 VALUES (1, 100), (2, 200), (2, 201), (5, NULL), (6, 300);

CREATE TABLE t3 (id INT NOT NULL, c VARCHAR(10) NULL);
INSERT INTO t3 VALUES (1, 'p'), (3, 'q'), (6, 'r'), (7, NULL);

CREATE TABLE emp (id INT PRIMARY KEY, name VARCHAR(20) NOT NULL, manager_id INT NULL);
INSERT INTO emp VALUES (1, 'Zed', NULL), (2, 'Amy', 1), (3, 'Bob', 1), (4, 'Cat', 2), (5, 'Abe', 3);

CREATE TABLE posts (id INT PRIMARY KEY, title VARCHAR(20) NOT NULL, created DATE NOT NULL, start INT NULL);
INSERT INTO posts VALUES
  (1, 'one', '2024-01-31', 5), (2, 'two', '2024-02-01', 3), (3, 'three', '2024-12-24', NULL),
  (4, 'four', '2024-08-15', 1), (5, 'five', '2024-04-10', 9);

-- A view, which the server does not find in HAVING when its columns carry the database's name.
CREATE VIEW v AS SELECT a, b FROM t;

-- Databases whose names are in lower case, as most are: the same tables as QBTEST for the
-- differential test, and a small shop of the kind PHP programs query.
CREATE DATABASE qblower CHARACTER SET utf8mb4;
CREATE DATABASE qbshop CHARACTER SET utf8mb4;
GRANT ALL PRIVILEGES ON qblower.* TO 'qbtest'@'127.0.0.1', 'qbtest'@'localhost';
GRANT ALL PRIVILEGES ON qbshop.* TO 'qbtest'@'127.0.0.1', 'qbtest'@'localhost';
CREATE TABLE qblower.customers LIKE QBTEST.customers;
INSERT INTO qblower.customers SELECT * FROM QBTEST.customers;
CREATE TABLE qblower.orders LIKE QBTEST.orders;
INSERT INTO qblower.orders SELECT * FROM QBTEST.orders;
CREATE TABLE qblower.t LIKE QBTEST.t;
INSERT INTO qblower.t SELECT * FROM QBTEST.t;
CREATE TABLE qblower.t1 LIKE QBTEST.t1;
INSERT INTO qblower.t1 SELECT * FROM QBTEST.t1;
CREATE TABLE qblower.t2 LIKE QBTEST.t2;
INSERT INTO qblower.t2 SELECT * FROM QBTEST.t2;
CREATE TABLE qblower.t3 LIKE QBTEST.t3;
INSERT INTO qblower.t3 SELECT * FROM QBTEST.t3;
CREATE TABLE qblower.emp LIKE QBTEST.emp;
INSERT INTO qblower.emp SELECT * FROM QBTEST.emp;
CREATE TABLE qblower.pairs LIKE QBTEST.pairs;
INSERT INTO qblower.pairs SELECT * FROM QBTEST.pairs;
CREATE TABLE qblower.posts LIKE QBTEST.posts;
INSERT INTO qblower.posts SELECT * FROM QBTEST.posts;
CREATE VIEW qblower.v AS SELECT a, b FROM qblower.t;

USE qbshop;
CREATE TABLE orders (id INT PRIMARY KEY, customer_id INT NOT NULL, amount DECIMAL(10,2) NOT NULL, created DATE NOT NULL);
INSERT INTO orders VALUES (1, 1, 10.00, '2024-01-02'), (2, 1, 25.50, '2024-01-09'), (3, 2, 7.25, '2024-02-01');
CREATE TABLE users (userID INT PRIMARY KEY, Name VARCHAR(20) NOT NULL);
INSERT INTO users VALUES (1, 'ann'), (2, 'ben');
CREATE TABLE t (a INT NULL, b INT NULL);
INSERT INTO t VALUES (1, 2), (3, 4), (1, 5);
-- Names MariaDB leaves free, though other servers reserve them.
CREATE TABLE general (id INT NOT NULL, start INT NULL, `position` INT NULL);
INSERT INTO general VALUES (1, 3, 7), (2, NULL, 8);
CREATE TABLE slow (id INT NOT NULL, `schema` VARCHAR(10) NULL);
INSERT INTO slow VALUES (1, 'x'), (2, 'y');
CREATE VIEW v AS SELECT a, b FROM t;

USE qbother;
CREATE TABLE regions (id INT PRIMARY KEY, city VARCHAR(40) NOT NULL, label VARCHAR(20) NOT NULL);
INSERT INTO regions VALUES (1, 'Oslo', 'north'), (2, 'Lima', 'south'), (3, 'Rome', 'south');
