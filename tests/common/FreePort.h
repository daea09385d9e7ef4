#pragma once

namespace testing_support {

// A TCP port on loopback that nothing listens on at the moment of asking, for
// a server that cannot pick its own.
int FreeTcpPort();

}  // namespace testing_support
