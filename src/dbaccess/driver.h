#pragma once
// The seam between the access layer (TZQuery) and the client-library drivers.
//
// A driver connection prepares statements whose parameters are already
// turned into the driver's own placeholders; a statement binds values and
// either runs or opens a result; a result hands out rows one at a time into
// the query's fields. Nothing here is thread-safe.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dbaccess/field.h"
#include "dbaccess/field_type.h"

namespace tunox {

class TZConnection;
struct ParsedStatement;

// How a driver wants the ":Name" parameters of a statement written.
enum class PlaceholderStyle {
    NumberedQuestion,  // ?1, ?2, ...   (SQLite)
    Question,          // ?, ?, ...     (MySQL/MariaDB)
    Dollar,            // $1, $2, ...   (PostgreSQL)
    Literal,           // none: the driver's statement writes each value as a literal (DB-Library)
};

struct ColumnInfo {
    std::string name;
    TFieldType type = ftUnknown;
};

// One value to bind, with the kind of the column it is written to: a
// date-time number goes to a DATE column differently than to a DOUBLE one.
struct BoundValue {
    const FieldValue* value = nullptr;
    TFieldType target = ftUnknown;
};

// A result being read. Fetch() writes the next row into `row` (one slot per
// column) and returns false at the end, leaving `row` untouched then.
class DriverResult {
public:
    virtual ~DriverResult() = default;
    virtual const std::vector<ColumnInfo>& Columns() const = 0;
    virtual bool Fetch(std::span<FieldValue* const> row) = 0;
};

class DriverStatement {
public:
    virtual ~DriverStatement() = default;
    // Binds the values to the placeholders 1..n in order; the values must
    // stay alive and unchanged until Execute returns, or while the result
    // of Open is read.
    virtual void Bind(std::span<const BoundValue> values) = 0;
    // Runs a statement that returns no rows; the number of rows changed.
    virtual std::int64_t Execute() = 0;
    // Runs a statement that returns rows. The result may stream from the
    // server; the statement must outlive it.
    [[nodiscard]] virtual std::unique_ptr<DriverResult> Open() = 0;
};

class DriverConnection {
public:
    virtual ~DriverConnection() = default;

    virtual PlaceholderStyle Placeholders() const = 0;
    // Whether a backslash escapes the next character inside a string
    // literal (MySQL), which matters when parameters are looked for.
    virtual bool BackslashEscapesInStrings() const { return false; }
    // `sql` uses this driver's placeholders; `parameterCount` of them.
    [[nodiscard]] virtual std::unique_ptr<DriverStatement> Prepare(const std::string& sql, int parameterCount) = 0;
    // The statement whose values stand between its pieces, one value a
    // parameter, bound in order. By default written with this driver's
    // placeholders; a driver that cannot bind them all (DB-Library, MySQL's
    // SHOW ... LIKE) writes the values into the text when they are bound.
    [[nodiscard]] virtual std::unique_ptr<DriverStatement> PrepareParsed(const ParsedStatement& statement);
    // A column or table name quoted for this server; by default in double
    // quotes, as standard SQL (SQLite, PostgreSQL) writes it.
    virtual std::string QuoteIdentifier(std::string_view name) const;
    // The columns of the primary key of `table`, as the statement wrote the
    // name (quoted or not), in key order; empty when it has none.
    virtual std::vector<std::string> PrimaryKeyColumns(std::string_view tableAsWritten, std::string_view tableName) = 0;
    // The version text that the server announced when connected; empty
    // when the driver does not tell it.
    virtual std::string ServerVersion() const { return {}; }
    // What follows "INSERT INTO <table>" when no column is assigned.
    virtual std::string DefaultValuesClause() const { return " DEFAULT VALUES"; }
};

// Opens a driver connection for the settings of `connection`; throws
// EDatabaseError when the protocol names no driver, the client library
// cannot be loaded or the connection cannot be made.
std::unique_ptr<DriverConnection> OpenDriverConnection(const TZConnection& connection);

}  // namespace tunox
