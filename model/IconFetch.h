#pragma once
#include <QByteArray>
#include <QObject>
#include <functional>
namespace vx {
class TCIconFetch { public:
  static void Start(const QString &, QObject *, std::function<void(QByteArray icon)>, quint16 = 80) {}
};
}
