#pragma once
// A statement on a connection, with its result read row by row.
//
// SQL is a list of lines; the statement is the lines joined by line breaks.
// Parameters are written ":Name" in the text and bound, never pasted in.
// Open() streams the result: only the current row is held. Append()/Edit()
// followed by Post() insert or update one row of the table of the query's
// single-table SELECT. Not thread-safe.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dbaccess/field.h"
#include "util/string_list.h"

namespace tunox {

class DriverConnection;
class TZConnection;
class QueryState;

struct TParam {
    std::string Name;
    bool Null = true;
    std::string Value;
    void SetAsString(std::string_view value) {
        Null = false;
        Value.assign(value.data(), value.size());
    }
};

class TZQuery {
public:
    explicit TZQuery(TZConnection* connection = nullptr);
    virtual ~TZQuery();
    TZQuery(const TZQuery&) = delete;
    TZQuery& operator=(const TZQuery&) = delete;

    TZConnection* Connection() const { return connection_; }
    void SetConnection(TZConnection* connection);

    TStringList SQL;
    std::string StatementText() const;  // the lines joined by line breaks
    TParam& ParamByName(std::string_view name);

    // Runs a statement that returns no rows.
    void ExecSQL();
    // Runs a statement that returns rows and stands on its first row.
    void Open();
    void Close();
    bool Active() const;

    bool IsEmpty() const;
    bool Eof() const;
    void Next();

    [[nodiscard]] int FieldCount() const;
    // Fields and FieldByName throw when the field is absent (a call can be
    // made for that alone, so their results may be dropped).
    TField& Fields(int index);
    const TField& Fields(int index) const;
    // Field lookup ignores letter case.
    TField& FieldByName(std::string_view name);
    const TField& FieldByName(std::string_view name) const;
    [[nodiscard]] TField* FindField(std::string_view name);
    [[nodiscard]] const TField* FindField(std::string_view name) const;

    // Starts a new row; its fields are unassigned until set.
    void Append();
    // Starts changing the current row.
    void Edit();
    // Writes the appended or edited row to the database at once.
    void Post();
    void Cancel();

    // Rows changed by the last ExecSQL or Post.
    std::int64_t RowsAffected() const;

protected:
    virtual bool IsReadOnly() const { return false; }

private:
    // The connection's driver; throws when the query has no connection or
    // the connection is not connected.
    DriverConnection& Driver() const;
    void PostInsert();
    void PostUpdate();

    TZConnection* connection_;
    std::vector<TParam> params_;
    std::unique_ptr<QueryState> state_;
};

// A query for reading only: Append and Edit are refused.
class TZReadOnlyQuery : public TZQuery {
public:
    using TZQuery::TZQuery;

protected:
    bool IsReadOnly() const override { return true; }
};

// Makes `line` the query's whole statement, replacing what SQL held.
inline void SetFirstLine(TZQuery& query, std::string line) {
    query.SQL.Clear();
    query.SQL.Add(std::move(line));
}

// Replaces the query's statement by `text` and runs it; it returns no rows.
inline void Exec(TZQuery& query, std::string text) {
    SetFirstLine(query, std::move(text));
    query.ExecSQL();
}

}  // namespace tunox
