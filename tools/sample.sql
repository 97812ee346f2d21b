-- The sample database of ./run.sh: a small shop with customers, products, orders and their
-- lines, and a table of notes; keys, foreign keys, a view, a procedure, a trigger and an event;
-- some thousand rows made by the server itself (MariaDB's SEQUENCE engine).

SET NAMES utf8mb4;

CREATE DATABASE IF NOT EXISTS sample CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
USE sample;

CREATE TABLE customers (
  id INT UNSIGNED NOT NULL AUTO_INCREMENT,
  name VARCHAR(100) NOT NULL,
  city VARCHAR(60) NOT NULL,
  email VARCHAR(120) NULL,
  created DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (id),
  UNIQUE KEY email (email),
  KEY city (city)
) ENGINE=InnoDB;

CREATE TABLE products (
  id INT UNSIGNED NOT NULL AUTO_INCREMENT,
  name VARCHAR(100) NOT NULL,
  price DECIMAL(10,2) NOT NULL,
  stock INT NOT NULL DEFAULT 0,
  description TEXT NULL,
  PRIMARY KEY (id),
  KEY name (name)
) ENGINE=InnoDB;

CREATE TABLE orders (
  id INT UNSIGNED NOT NULL AUTO_INCREMENT,
  customer_id INT UNSIGNED NOT NULL,
  ordered DATE NOT NULL,
  status ENUM('open','paid','shipped','cancelled') NOT NULL DEFAULT 'open',
  total DECIMAL(12,2) NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY ordered (ordered),
  KEY customer_status (customer_id, status),
  CONSTRAINT orders_customer FOREIGN KEY (customer_id) REFERENCES customers (id)
    ON DELETE RESTRICT ON UPDATE CASCADE
) ENGINE=InnoDB;

CREATE TABLE order_lines (
  order_id INT UNSIGNED NOT NULL,
  line SMALLINT UNSIGNED NOT NULL,
  product_id INT UNSIGNED NOT NULL,
  quantity INT UNSIGNED NOT NULL,
  price DECIMAL(10,2) NOT NULL,
  PRIMARY KEY (order_id, line),
  KEY product (product_id),
  CONSTRAINT order_lines_order FOREIGN KEY (order_id) REFERENCES orders (id) ON DELETE CASCADE,
  CONSTRAINT order_lines_product FOREIGN KEY (product_id) REFERENCES products (id)
) ENGINE=InnoDB;

CREATE TABLE stock_log (
  id INT UNSIGNED NOT NULL AUTO_INCREMENT,
  product_id INT UNSIGNED NOT NULL,
  change_by INT NOT NULL,
  logged TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (id),
  KEY product_logged (product_id, logged),
  CONSTRAINT stock_log_product FOREIGN KEY (product_id) REFERENCES products (id) ON DELETE CASCADE
) ENGINE=InnoDB;

CREATE TABLE notes (
  note TEXT NOT NULL
) ENGINE=InnoDB;
INSERT INTO notes VALUES ('Deliveries on Saturdays only after 10 am.');

-- 200 products, 500 customers, 2,000 orders with 1 to 4 lines each.
INSERT INTO products (name, price, stock, description)
SELECT CONCAT(ELT(1 + seq % 8, 'Café', 'Crème brûlée', 'Müsli', 'Smørbrød', 'Jalapeño', 'Straße map',
                  'Señal lamp', 'Łódź mug'), ' #', seq),
       ROUND(1 + (seq * 37 % 9900) / 100, 2),
       seq * 13 % 250,
       IF(seq % 5 = 0, NULL, CONCAT('Item ', seq, ' – made with care, ', 1 + seq % 12, ' per box'))
FROM seq_1_to_200;

INSERT INTO customers (name, city, email, created)
SELECT CONCAT(ELT(1 + seq % 10, 'Anna', 'Björn', 'Chloé', 'Dmitri', 'Eşref', 'François', 'Gül', 'Håkon',
                  'Inès', 'José'), ' ',
              ELT(1 + (seq DIV 10) % 10, 'Müller', 'Nowak', 'García', 'Østergaard', 'Dubois', 'Rossi',
                  'Kovač', 'Smith', 'Žukauskas', 'Yılmaz')),
       ELT(1 + seq % 7, 'München', 'Kraków', 'São Paulo', 'Zürich', 'Malmö', 'Reykjavík', 'Lyon'),
       IF(seq % 9 = 0, NULL, CONCAT('customer', seq, '@example.com')),
       TIMESTAMP('2023-01-01') + INTERVAL (seq * 7919 % 525600) MINUTE
FROM seq_1_to_500;

INSERT INTO orders (customer_id, ordered, status)
SELECT 1 + seq * 31 % 500,
       DATE('2023-01-01') + INTERVAL (seq * 17 % 730) DAY,
       ELT(1 + seq % 4, 'open', 'paid', 'shipped', 'cancelled')
FROM seq_1_to_2000;

INSERT INTO order_lines (order_id, line, product_id, quantity, price)
SELECT o.seq, l.seq, 1 + (o.seq * 7 + l.seq * 13) % 200, 1 + (o.seq + l.seq) % 5, p.price
FROM seq_1_to_2000 o
JOIN seq_1_to_4 l ON l.seq <= 1 + o.seq % 4
JOIN products p ON p.id = 1 + (o.seq * 7 + l.seq * 13) % 200;

UPDATE orders o
JOIN (SELECT order_id, SUM(quantity * price) AS total FROM order_lines GROUP BY order_id) t
  ON t.order_id = o.id
SET o.total = t.total;

CREATE VIEW order_summary AS
SELECT o.id, o.ordered, o.status, c.name AS customer, c.city, COUNT(l.line) AS line_count, o.total
FROM orders o
JOIN customers c ON c.id = o.customer_id
LEFT JOIN order_lines l ON l.order_id = o.id
GROUP BY o.id, o.ordered, o.status, c.name, c.city, o.total;

DELIMITER //

-- The orders of one customer, newest first.
CREATE PROCEDURE customer_orders(IN customer INT UNSIGNED)
  READS SQL DATA
BEGIN
  SELECT id, ordered, status, total FROM orders WHERE customer_id = customer ORDER BY ordered DESC, id DESC;
END//

-- Every change of a product's stock leaves a line in stock_log.
CREATE TRIGGER products_stock_change AFTER UPDATE ON products
FOR EACH ROW
BEGIN
  IF NEW.stock <> OLD.stock THEN
    INSERT INTO stock_log (product_id, change_by) VALUES (NEW.id, NEW.stock - OLD.stock);
  END IF;
END//

DELIMITER ;

-- Open orders older than a year are cancelled once a day.
CREATE EVENT cancel_stale_orders
  ON SCHEDULE EVERY 1 DAY STARTS CURRENT_TIMESTAMP + INTERVAL 1 HOUR
  DO UPDATE orders SET status = 'cancelled' WHERE status = 'open' AND ordered < CURDATE() - INTERVAL 1 YEAR;

UPDATE products SET stock = stock + 10 WHERE id % 50 = 0;
