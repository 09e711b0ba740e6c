/*
 * Default DriverConnection steps: a parsed statement is rendered in the driver's placeholder style
 * and prepared with its parameter count, and identifiers get double quotes.
 */
#include "dbaccess/driver.h"

#include "dbaccess/drivers/sql_text.h"
#include "dbaccess/sql_parameters.h"

namespace tunox {

std::unique_ptr<DriverStatement> DriverConnection::PrepareParsed(const ParsedStatement& statement) {
    return Prepare(RenderWithPlaceholders(statement, Placeholders()), static_cast<int>(statement.names.size()));
}

std::string DriverConnection::QuoteIdentifier(std::string_view name) const { return QuotedIdentifier(name, '"', '"'); }

}  // namespace tunox
