-- Selection database: the device families of the selection program and its message texts.
-- Yes/No columns hold -1 (true) or 0 (false).

CREATE TABLE DeviceFamilies (
  Id INTEGER PRIMARY KEY,
  VNumberMask TEXT NOT NULL,           -- V-number masks or model names separated by ';' or '/'
  TypeId TEXT NOT NULL,                -- device-type ids of the program database, separated alike
  Picture BLOB,                        -- the family's bitmap inside an object wrapper
  EL_output INTEGER NOT NULL DEFAULT 0,
  de_name TEXT NOT NULL DEFAULT '', en_name TEXT NOT NULL DEFAULT '', fr_name TEXT NOT NULL DEFAULT '',
  de_desc TEXT NOT NULL DEFAULT '', en_desc TEXT NOT NULL DEFAULT '', fr_desc TEXT NOT NULL DEFAULT '',
  de_tip TEXT NOT NULL DEFAULT '', en_tip TEXT NOT NULL DEFAULT '', fr_tip TEXT NOT NULL DEFAULT '',
  de_result_tip TEXT NOT NULL DEFAULT '', en_result_tip TEXT NOT NULL DEFAULT '',
  fr_result_tip TEXT NOT NULL DEFAULT '');

CREATE TABLE Messages (
  "Key" TEXT NOT NULL,
  Language TEXT NOT NULL,              -- lower-case two-letter language code
  Message TEXT NOT NULL,
  PRIMARY KEY ("Key", Language));
