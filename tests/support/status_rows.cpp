/*
 * Reads the param rows whose ParNr is 8 through a TZQuery and copies each into a StatusRow;
 * FirstStatusRow builds on ReadStatusRows, and MemoOfLines builds the text that a test compares
 * with a row's memo.
 */
#include "support/status_rows.h"

#include "dbaccess/query.h"
#include "support/query_helpers.h"

namespace tunox::test {

std::vector<StatusRow> ReadStatusRows(TZConnection& connection) {
    std::vector<StatusRow> rows;
    TZQuery query(&connection);
    OpenSql(query, "SELECT * FROM param WHERE ParNr=8 ORDER BY ID");
    for (; !query.Eof(); query.Next()) {
        StatusRow& row = rows.emplace_back();
        row.id = query.FieldByName("ID").AsLargeInt();
        row.valInt = query.FieldByName("ValInt").AsLargeInt();
        // memoNull keeps a NULL ValMemo apart from whatever AsString yields for it on the next
        // line.
        row.memoNull = query.FieldByName("ValMemo").IsNull();
        row.memo = query.FieldByName("ValMemo").AsString();
        row.valFloat = query.FieldByName("ValFloat").AsFloat();
        row.parName = query.FieldByName("ParName").AsString();
    }
    return rows;
}

StatusRow FirstStatusRow(TZConnection& connection) {
    std::vector<StatusRow> rows = ReadStatusRows(connection);
    // No rows give a default StatusRow: id and ValInt 0, memoNull true, empty strings and ValFloat
    // 0.
    return rows.empty() ? StatusRow{} : std::move(rows.front());
}

std::string MemoOfLines(const std::vector<std::string>& lines) {
    std::string text;
    // Every line, the last one too, ends with a line break, so {"a","b"} gives "a\nb\n" and no
    // lines give an empty string.
    for (const auto& line : lines) text += line + "\n";
    return text;
}

}  // namespace tunox::test
