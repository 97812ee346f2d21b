#pragma once

// What every test shares: readable Qt values in failure messages.

#include <QString>

#include <ostream>

// Found by argument-dependent lookup: QString lives in the global namespace.
void PrintTo(const QString &text, std::ostream *os);
