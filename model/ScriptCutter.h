#pragma once
#include <QStringView>
namespace vx {
class TCScriptCutter { public:
  TCScriptCutter(QStringView s, qint64, unsigned int) : s_(s) {}
  bool Next(QStringView &p) { if (done_ || s_.isEmpty()) return false; p = s_; done_ = true; return true; }
  QStringView s_; bool done_ = false; };
}
