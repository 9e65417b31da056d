#pragma once

namespace ozv {

// Thrown once a Java exception is pending on the host thread. It carries nothing: the
// pending exception is the message. Only executeMIGA catches it, after every frame in
// between has released what it holds.
struct HostAbort {};

}  // namespace ozv
