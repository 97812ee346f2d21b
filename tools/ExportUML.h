#pragma once

// The common parent of the markup writers (HTML and XML). It adds nothing: callers that take
// "a markup export" name this type.

#include "tools/Export.h"

namespace vx {

class TTExportUML : public TTExport {
public:
    using TTExport::TTExport;
};

} // namespace vx
