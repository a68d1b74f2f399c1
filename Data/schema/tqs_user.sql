-- The production database's user table: who may read and write production records, and at which
-- access level the calibration program logs them in without asking ("experte", "qnm experte",
-- "admin"; any other level text is the level "Normal"). The user name is the operating-system
-- login name the program runs as. The rights are booleans: 0 is no right, any other value (-1,
-- 1, TRUE) the right. The same statement serves SQLite and MariaDB.
CREATE TABLE tqs_user (
  user_name VARCHAR(64) NOT NULL,
  user_level VARCHAR(32),
  can_read_data BOOLEAN,
  can_write_data BOOLEAN,
  PRIMARY KEY (user_name)
);
