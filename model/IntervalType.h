#pragma once

#include <QtGlobal>

namespace vx {

// The unit of an event's interval; the codes are fixed.
enum TCIntervalType : quint8 {
    itUnknown,
    itYear,
    itQuarter,
    itMonth,
    itDay,
    itHour,
    itMinute,
    itWeek,
    itSecond,
    itMicrosecond,
    itYearMonth,
    itDayHour,
    itDayMinute,
    itDaySecond,
    itHourMinute,
    itHourSecond,
    itMinuteSecond,
    itDayMicrosecond,
    itHourMicrosecond,
    itMinuteMicrosecond,
    itSecondMicrosecond
};

} // namespace vx
