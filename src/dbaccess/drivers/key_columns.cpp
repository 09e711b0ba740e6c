/*
 * Binds table as the single text parameter with no target kind and opens the result. Each row's
 * first column is fetched into one reused FieldValue and its text copied out.
 */
#include "dbaccess/drivers/key_columns.h"

namespace tunox {

std::vector<std::string> ReadKeyColumns(DriverStatement& statement, std::string_view table) {
    FieldValue tableName;
    tableName.SetText(table);
    const BoundValue bound{&tableName, ftUnknown};
    statement.Bind({&bound, 1});
    const std::unique_ptr<DriverResult> result = statement.Open();
    std::vector<std::string> key;
    FieldValue name;
    FieldValue* row[] = {&name};
    while (result->Fetch(row)) key.push_back(name.text);
    return key;
}

}  // namespace tunox
