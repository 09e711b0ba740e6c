#pragma once

namespace tunox {

// The kinds of value a field carries, as the backup copies by them.
enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
    ftOraBlob,
    ftOraClob,
    ftVariant,
    ftInterface,
    ftIDispatch,
    ftGuid,
    ftTimeStamp,
    ftFMTBcd,
    ftFixedWideChar,
    ftWideMemo
};

// Whether a field of this kind holds a date-time number (days since
// 1899-12-30, the fraction being the time of day).
constexpr bool IsDateTimeKind(TFieldType type) noexcept {
    return type == ftDate || type == ftTime || type == ftDateTime || type == ftTimeStamp;
}

// How texts pass between a connection's queries and the program.
enum TZControlsCodePage { cCP_UTF16, cCP_UTF8, cGET_ACP };

}  // namespace tunox
