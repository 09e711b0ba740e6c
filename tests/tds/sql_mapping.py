"""Maps the T-SQL that a client sends onto SQLite statements.

The mapping is lexical: the batch is cut into tokens (so that nothing
inside a string literal is ever touched), T-SQL spellings are replaced by
their SQLite forms, and the batch is split into statements at top-level
semicolons. What it maps:

  [name], "name"       -> `name`  (backquotes: SQLite never reads them as
                          a string, unlike an unknown "name")
  N'text'              -> 'text'
  0xABCD               -> X'ABCD'
  dbo.name             -> name   (the only schema there is)
  INFORMATION_SCHEMA.X -> a temporary table that the session fills from
                          SQLite's own catalogue before the statement runs
  SELECT TOP n ...     -> SELECT ... LIMIT n
  BEGIN TRAN, COMMIT TRAN, ROLLBACK TRAN -> BEGIN, COMMIT, ROLLBACK
  SET ...              -> accepted; TEXTSIZE is remembered, the rest ignored
  USE name             -> switches between the server's databases

Everything else goes to SQLite as written, and SQLite's error, if any,
goes back to the client.
"""

import re

CATALOG_VIEWS = ("TABLES", "COLUMNS", "TABLE_CONSTRAINTS", "KEY_COLUMN_USAGE")


def catalog_table_name(view):
    """The temporary table that stands for INFORMATION_SCHEMA.<view>."""
    return "tds_information_schema_" + view.lower()


class Token:
    __slots__ = ("kind", "text", "value")

    def __init__(self, kind, text, value=None):
        self.kind = kind      # space, comment, string, nstring, ident, quoted, binary, number, punct
        self.text = text      # the source text
        self.value = value    # the name of an identifier, the content of a string

    def __repr__(self):
        return f"Token({self.kind}, {self.text!r})"


class MappingError(Exception):
    """Text that cannot be cut into tokens (an unclosed quote, ...)."""

    def __init__(self, number, text):
        super().__init__(text)
        self.number = number


_WORD = re.compile(r"[A-Za-z_@#\u0080-\uffff][A-Za-z0-9_@#$\u0080-\uffff]*")
_NUMBER = re.compile(r"(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?")
_HEX = re.compile(r"0[xX][0-9A-Fa-f]*")
_SPACE = re.compile(r"\s+")


def _read_quoted(text, start, closing):
    """End index (after the closing quote) of a quoted run; doubled closers escape."""
    position = start + 1
    while True:
        end = text.find(closing, position)
        if end < 0:
            return -1
        if text.startswith(closing * 2, end):
            position = end + 2
            continue
        return end + 1


def tokenize(text):
    tokens = []
    position = 0
    length = len(text)
    while position < length:
        char = text[position]
        if char.isspace():
            match = _SPACE.match(text, position)
            tokens.append(Token("space", match.group()))
            position = match.end()
        elif text.startswith("--", position):
            end = text.find("\n", position)
            end = length if end < 0 else end
            tokens.append(Token("comment", text[position:end]))
            position = end
        elif text.startswith("/*", position):
            end = text.find("*/", position + 2)
            if end < 0:
                raise MappingError(113, "Missing end comment mark '*/'.")
            tokens.append(Token("comment", text[position:end + 2]))
            position = end + 2
        elif char in "Nn" and text.startswith("'", position + 1):
            end = _read_quoted(text, position + 1, "'")
            if end < 0:
                raise MappingError(105, f"Unclosed quotation mark after the character string "
                                        f"'{text[position + 2:position + 40]}'.")
            tokens.append(Token("nstring", text[position:end],
                                text[position + 2:end - 1].replace("''", "'")))
            position = end
        elif char in "'\"[`":
            closing = {"'": "'", '"': '"', "[": "]", "`": "`"}[char]
            end = _read_quoted(text, position, closing)
            if end < 0:
                raise MappingError(105, f"Unclosed quotation mark after the character string "
                                        f"'{text[position + 1:position + 40]}'.")
            inner = text[position + 1:end - 1].replace(closing * 2, closing)
            tokens.append(Token("string" if char == "'" else "quoted", text[position:end], inner))
            position = end
        elif char == "0" and text[position + 1:position + 2] in ("x", "X"):
            match = _HEX.match(text, position)
            tokens.append(Token("binary", match.group(), match.group()[2:]))
            position = match.end()
        elif char.isdigit() or (char == "." and position + 1 < length and text[position + 1].isdigit()):
            match = _NUMBER.match(text, position)
            tokens.append(Token("number", match.group()))
            position = match.end()
        else:
            match = _WORD.match(text, position)
            if match:
                tokens.append(Token("ident", match.group(), match.group()))
                position = match.end()
            else:
                tokens.append(Token("punct", char))
                position += 1
    return tokens


class Statement:
    """One statement of a batch, in the form the session executes.

    kind: "sqlite" (run `sql` on SQLite), "set" (textsize holds the new
    TEXTSIZE or None), "use" (database holds the name).
    """

    def __init__(self, kind, sql="", catalog_views=(), textsize=None, database=None,
                 command=""):
        self.kind = kind
        self.sql = sql
        self.catalog_views = tuple(catalog_views)
        self.textsize = textsize
        self.database = database
        self.command = command  # first keyword in upper case: SELECT, INSERT, ...


def _significant(tokens):
    return [token for token in tokens if token.kind not in ("space", "comment")]


def _keyword(token):
    return token.text.upper() if token is not None and token.kind == "ident" else None


def _split_statements(tokens):
    statements, current = [], []
    for token in tokens:
        if token.kind == "punct" and token.text == ";":
            statements.append(current)
            current = []
        else:
            current.append(token)
    statements.append(current)
    return [statement for statement in statements if _significant(statement)]


def _sqlite_identifier(name):
    return "`" + name.replace("`", "``") + "`"


def _rewrite(tokens):
    """SQLite text of one statement's tokens; also the catalogue views used."""
    output = []
    views = []
    significant = [index for index, token in enumerate(tokens)
                   if token.kind not in ("space", "comment")]
    skip = set()
    for position, index in enumerate(significant):
        token = tokens[index]
        following = [tokens[i] for i in significant[position + 1:position + 3]]
        is_name = token.kind in ("ident", "quoted")
        dotted = (len(following) == 2 and following[0].kind == "punct"
                  and following[0].text == "." and following[1].kind in ("ident", "quoted"))
        if is_name and dotted and token.value.upper() == "INFORMATION_SCHEMA":
            view = following[1].value.upper()
            if view not in CATALOG_VIEWS:
                raise MappingError(208, f"Invalid object name 'INFORMATION_SCHEMA.{following[1].value}'.")
            views.append(view)
            output_index = significant[position + 2]
            tokens[output_index] = Token("quoted", "", catalog_table_name(view))
            skip.update((index, significant[position + 1]))
        elif is_name and dotted and token.value.lower() == "dbo":
            skip.update((index, significant[position + 1]))
    for index, token in enumerate(tokens):
        if index in skip:
            # The dropped schema and its dot; surrounding blanks stay.
            continue
        if token.kind == "nstring":
            output.append("'" + token.value.replace("'", "''") + "'")
        elif token.kind == "quoted":
            output.append(_sqlite_identifier(token.value))
        elif token.kind == "binary":
            digits = token.value
            if len(digits) % 2:
                digits = "0" + digits
            output.append("X'" + digits + "'")
        else:
            output.append(token.text)
    return "".join(output).strip(), views


def _move_top_to_limit(tokens):
    """SELECT TOP n / TOP (n) ... becomes SELECT ... LIMIT n."""
    significant = [index for index, token in enumerate(tokens)
                   if token.kind not in ("space", "comment")]
    if len(significant) < 3 or _keyword(tokens[significant[0]]) != "SELECT":
        return tokens
    position = 1
    if _keyword(tokens[significant[1]]) in ("DISTINCT", "ALL"):
        position = 2
    if position >= len(significant) or _keyword(tokens[significant[position]]) != "TOP":
        return tokens
    rest = significant[position + 1:]
    if rest and tokens[rest[0]].kind == "number":
        count_index, removed = rest[0], [significant[position], rest[0]]
    elif (len(rest) >= 3 and tokens[rest[0]].text == "(" and tokens[rest[1]].kind == "number"
          and tokens[rest[2]].text == ")"):
        count_index, removed = rest[1], [significant[position]] + rest[:3]
    else:
        return tokens
    count = tokens[count_index].text
    kept = [token for index, token in enumerate(tokens) if index not in removed]
    # On a line of its own: the statement may end in a "--" comment.
    return kept + [Token("space", "\n"), Token("ident", "LIMIT", "LIMIT"), Token("space", " "),
                   Token("number", count)]


def _statement_from_tokens(tokens):
    words = _significant(tokens)
    first = _keyword(words[0])
    second = _keyword(words[1]) if len(words) > 1 else None
    if first == "SET" and second is not None:
        if second == "TEXTSIZE" and len(words) >= 3:
            value = words[2].text
            sign = 1
            if value == "-" and len(words) >= 4:
                sign, value = -1, words[3].text
            if not value.isdigit():
                raise MappingError(102, f"Incorrect syntax near '{value}'.")
            return Statement("set", textsize=sign * int(value), command="SET")
        return Statement("set", command="SET")
    if first == "USE" and len(words) == 2:
        return Statement("use", database=words[1].value, command="USE")
    if first in ("BEGIN", "COMMIT", "ROLLBACK") and (
            len(words) == 1 or second in ("TRAN", "TRANSACTION", "WORK")):
        return Statement("sqlite", sql=first, command=first)
    sql, views = _rewrite(_move_top_to_limit(list(tokens)))
    return Statement("sqlite", sql=sql, catalog_views=views, command=first or "")


def map_batch(text):
    """The statements of one SQL batch, mapped for SQLite, in order."""
    return [_statement_from_tokens(tokens) for tokens in _split_statements(tokenize(text))]
