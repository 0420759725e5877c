#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>

// Lets a started task run on without its caller; a failure is logged as
// "<description> failed: <error>". `done`, when given, runs after the task
// whether it failed or not.
void startDetached(QCoro::Task<> task, QString description, std::function<void()> done = {});
