#include "database/backup/table_copy_pipeline.h"

#include <pthread.h>
#include <signal.h>

#include "database/backup/field_copy.h"
#include "database/backup/table_copy.h"
#include "dbaccess/database_error.h"
#include "dbaccess/field_value_access.h"
#include "util/interruption.h"
#include "util/text.h"

namespace tunox {

namespace {

// A source column and the position of the backup column of the same name
// (letter case ignored) in the plan's columns.
struct ColumnPair {
    int source;
    int destination;
};

std::vector<ColumnPair> PairColumns(TZQuery& source, const std::vector<ColumnInfo>& backupColumns) {
    std::vector<ColumnPair> pairs;
    for (int s = 0; s < source.FieldCount(); ++s) {
        const std::string& name = source.Fields(s).FieldName();
        for (std::size_t d = 0; d < backupColumns.size(); ++d) {
            if (SameText(backupColumns[d].name, name)) {
                pairs.push_back({s, static_cast<int>(d)});
                break;
            }
        }
    }
    return pairs;
}

// Starts `work` on a new thread that has every asynchronous signal blocked,
// so that signals (an interrupt, a termination request) reach the main
// thread, whose handlers note them and whose checks stop the run. The new
// thread inherits the mask at creation, so no signal can slip in before it
// is set.
template <class Work>
std::thread StartWithSignalsBlocked(Work work) {
    sigset_t blocked, previous;
    sigfillset(&blocked);
    // Faults of the thread itself must still end the process at once.
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP}) sigdelset(&blocked, fault);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    struct RestoreMask {
        sigset_t mask;
        ~RestoreMask() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
    } restore{previous};
    return std::thread(std::move(work));
}

}  // namespace

TableCopyPipeline::TableCopyPipeline(std::vector<TableCopyPlan> plan, TZQuery& source, TDbType sourceType,
                                     QueueLimits limits, std::function<void()> afterLastRow)
    : plan_(std::move(plan)),
      source_(source),
      sourceType_(sourceType),
      afterLastRow_(std::move(afterLastRow)),
      queue_(limits),
      reader_(StartWithSignalsBlocked([this] { ReadAllTables(); })) {}

TableCopyPipeline::~TableCopyPipeline() {
    queue_.Abandon();
    if (reader_.joinable()) reader_.join();
}

void TableCopyPipeline::ReadAllTables() noexcept {
    try {
        for (std::size_t i = 0; i < plan_.size() && !abandoned_; ++i) ReadTable(plan_[i], i + 1 == plan_.size());
        if (plan_.empty() && afterLastRow_) afterLastRow_();
    } catch (...) {
        readFailure_ = std::current_exception();
    }
    queue_.FinishInput();
}

void TableCopyPipeline::ReadTable(const TableCopyPlan& plan, bool last) {
    OpenSourceTable(source_, plan.table, sourceType_);
    const std::vector<ColumnPair> pairs = PairColumns(source_, plan.backupColumns);
    const std::size_t columns = pairs.size();

    // Each value is converted into a field of the backup column's kind, by
    // the same rules as a copy straight into the backup row, and then
    // exchanged with a value of the batch: the value moves into the batch,
    // and the field keeps a spent buffer to convert the next row into.
    std::vector<TField> converted;
    converted.reserve(columns);
    for (const ColumnPair& pair : pairs) {
        const ColumnInfo& column = plan.backupColumns[static_cast<std::size_t>(pair.destination)];
        converted.emplace_back(column.name, column.type);
    }
    std::string blobBuffer;  // one buffer serves every blob of the table

    CopyBatch batch = queue_.TakeSpent();
    batch.values.resize(columns * kBatchRows);
    std::size_t batchBytes = 0;
    // Hands the batch's whole rows over; false when the writer gave up.
    const auto pushBatch = [&](bool endOfTable) {
        batch.values.resize(batch.rows * columns);
        batch.endOfTable = endOfTable;
        if (!queue_.Push(std::move(batch))) return false;
        batch = queue_.TakeSpent();
        batch.values.resize(columns * kBatchRows);
        batchBytes = 0;
        return true;
    };
    try {
        while (!source_.Eof()) {
            CarriedValue* row = batch.values.data() + batch.rows * columns;
            for (std::size_t k = 0; k < columns; ++k) {
                TField& field = converted[k];
                TField& sourceField = source_.Fields(pairs[k].source);
                CopyField(sourceField, field, blobBuffer);
                CarriedValue& carried = row[k];
                carried.destination = pairs[k].destination;
                carried.assigned = FieldValueAccess::Assigned(field);
                // A value shown from the source row moves out of it rather
                // than being copied: the source goes on to its next row.
                FieldValue& sourceValue = FieldValueAccess::Value(sourceField);
                carried.value.Swap(field.Shows(sourceValue) ? sourceValue : FieldValueAccess::Value(field));
                batchBytes += carried.value.text.size();
                FieldValueAccess::SetAssigned(field, false);
                FieldValueAccess::SetModified(field, false);
            }
            ++batch.rows;
            source_.Next();
            if ((batch.rows == kBatchRows || batchBytes >= kBatchBytes) && !pushBatch(false)) {
                abandoned_ = true;
                return;
            }
        }
        if (last && afterLastRow_) afterLastRow_();
    } catch (...) {
        // The rows read before the failure still reach the writer, so that
        // the copy fails at the row where it would have without the queue.
        pushBatch(false);
        throw;
    }
    if (!pushBatch(true)) abandoned_ = true;
}

void TableCopyPipeline::WriteNextTable(TZQuery& backup, const std::string& table) {
    if (nextTable_ >= plan_.size() || plan_[nextTable_].table != table)
        throw EDatabaseError("Table " + table + " is not the next table of the copy");
    ++nextTable_;
    OpenBackupTable(backup, table);
    for (;;) {
        // SQLite's progress handler counts statement steps, and a table of
        // few large rows takes many seconds to reach its next count: the
        // writer looks for a signal before each batch as well.
        ThrowIfInterrupted();
        std::optional<CopyBatch> batch = queue_.Pop();
        if (!batch) RaiseReadFailure();
        const std::size_t columns = batch->rows == 0 ? 0 : batch->values.size() / batch->rows;
        for (std::size_t r = 0; r < batch->rows; ++r) {
            backup.Append();
            for (std::size_t k = 0; k < columns; ++k) {
                CarriedValue& carried = batch->values[r * columns + k];
                TField& field = backup.Fields(carried.destination);
                field.SetReadOnly(false);
                if (carried.assigned) field.ExchangeValue(carried.value);
            }
            backup.Post();
        }
        const bool end = batch->endOfTable;
        queue_.GiveBack(std::move(*batch));
        if (end) return;
    }
}

void TableCopyPipeline::Finish() {
    if (reader_.joinable()) reader_.join();
    if (readFailure_) std::rethrow_exception(readFailure_);
}

void TableCopyPipeline::RaiseReadFailure() {
    // The input ends early only after a failure: the reader stored it
    // before finishing the input, and the queue's lock orders the two.
    if (reader_.joinable()) reader_.join();
    if (readFailure_) std::rethrow_exception(readFailure_);
    throw EDatabaseError("The source rows ended before the copy was complete");
}

}  // namespace tunox
