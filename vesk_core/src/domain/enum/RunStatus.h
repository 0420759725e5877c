#pragma once

#include <QString>
#include <optional>

// The closed sets of values that describe acceleration runs. Each value's
// text form is "<type>.<value>", e.g. "TaskStatus.success".

// How the machine is pointed at the local service. The index is the
// position in the home screen's mode list.
enum class ProxyPattern { system = 0, pac = 1, hosts = 2 };
// Outcome of one server start.
enum class ServerStatus { started, error };
// Which server a result is about.
enum class WebType { webProxy, mitm };
// Outcome of a run's start.
enum class TaskStatus { success, unVerify, serverStartFailed };
// Outcome of an environment task's verification.
enum class VerifyState { verified, verifying, verifyFailed };
// State of one line of the environment check.
enum class FixState { none, unFix, tryFix, fixing, failed };

QString toString(ProxyPattern value);
QString toString(ServerStatus value);
QString toString(WebType value);
QString toString(TaskStatus value);
QString toString(VerifyState value);
QString toString(FixState value);

// The mode's name as the user reads it: "系统代理模式", "PAC代理模式", "Hosts代理模式".
QString displayName(ProxyPattern pattern);
// "system", "pac" or "hosts", as the command line and files spell them.
QString keyOf(ProxyPattern pattern);
std::optional<ProxyPattern> proxyPatternFromKey(const QString &key);
