#pragma once

// The filter's text into its syntax tree: a lexer and a recursive descent parser.

#include "access/localfilter/Nodes.h"

#include <QStringList>

namespace vx::localfilter {

struct TParsed {
    NodePtr Root;
    QStringList Fields; // each once, in order of appearance
};

// Raises EDatabaseError naming the problem and its position.
TParsed ParseFilter(const QString &expression, TFilterOptions options);

} // namespace vx::localfilter
