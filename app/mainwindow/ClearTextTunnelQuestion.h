#pragma once

// The question before a session's password would go over a plain-http tunnel to another host:
// a Yes/No box that names the risk, always shown on the GUI thread, also when a worker's
// connect asks (the worker then waits for the answer).

namespace vx {

void InstallClearTextTunnelQuestion();
// Back to refusing without a question.
void RemoveClearTextTunnelQuestion();

} // namespace vx
