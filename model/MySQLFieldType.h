#pragma once

#include <QtGlobal>

namespace vx {

// The column types the model knows; the codes are stored and compared, so the order is fixed.
enum TCMySQLFieldType : quint8 {
    mfBit,
    mfTinyInt,
    mfSmallInt,
    mfMediumInt,
    mfInt,
    mfBigInt,
    mfFloat,
    mfDouble,
    mfDecimal,
    mfDate,
    mfDateTime,
    mfTimeStamp,
    mfTime,
    mfYear,
    mfChar,
    mfVarChar,
    mfBinary,
    mfVarBinary,
    mfTinyText,
    mfText,
    mfMediumText,
    mfLongText,
    mfTinyBlob,
    mfBlob,
    mfMediumBlob,
    mfLongBlob,
    mfEnum,
    mfSet,
    mfGeometry,
    mfPoint,
    mfLineString,
    mfPolygon,
    mfMultiPoint,
    mfMultiLineString,
    mfMultiPolygon,
    mfGeometryCollection,
    // A type the model does not know (uuid, inet6, type plugins): the column keeps the raw
    // type text.
    mfOther
};

} // namespace vx
