/*
 * Records the state of the last server backup in row 8 of the source's param table, through a
 * query on the source connection. WriteBackupRecord adds only the console error to
 * WriteBackupRecordSilently. The row is created on first use and edited on later ones; both paths
 * then set status, message and time and post at once.
 */
#include "database/backup/backup_status_record.h"

#include <iostream>

#include "database/catalogue_queries.h"
#include "database/module_state.h"
#include "dbaccess/query.h"
#include "util/date_time_number.h"
#include "util/text_encoding.h"

namespace tunox {

void WriteBackupRecord(TBackupStatus status, const TStringList* lines) {
    if (!WriteBackupRecordSilently(status, lines))
        std::cout << "Error: cannot find table \"param\" (SQL-Server)!" << std::endl;
}

bool WriteBackupRecordSilently(TBackupStatus status, const TStringList* lines) {
    TZQuery query(SourceConnection.get());
    // Checked before any SQL, so a source without param gives false instead of an error from the
    // select.
    if (!TableExists(query, "param", SourceDbType)) return false;
    query.SQL.Add("SELECT * FROM param WHERE ParNr=8");
    query.Open();
    // The first record names the new row; later records keep its name and overwrite the rest.
    if (query.IsEmpty()) {
        query.Append();
        query.FieldByName("ParNr").SetAsInteger(8);
        query.FieldByName("ParName").SetAsString("TunoxBackup");
    } else {
        query.Edit();
    }
    query.FieldByName("ValInt").SetAsInteger(status);
    if (lines != nullptr)
        // The lines may name files in whatever bytes their names hold; the
        // server takes only text valid in the connection's UTF-8.
        query.FieldByName("ValMemo").SetAsString(ValidUtf8(lines->Text()));
    else
        query.FieldByName("ValMemo").Clear();
    // The moment of recording, as a date-time number.
    query.FieldByName("ValFloat").SetAsFloat(NowAsDateTime());
    query.Post();
    return true;
}

}  // namespace tunox
