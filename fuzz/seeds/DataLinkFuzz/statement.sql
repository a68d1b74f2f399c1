SELECT DISTINCTROW [T].[a]]b], "x""y" FROM [T] WHERE [f]=TRUE AND g=? -- [c]
/* FALSE */ AND h='it''s'