/*
 * Makes the heap's page call before the server starts running.
 */
#include "large_pages.h"
#include "server.h"

int main(int argc, char** argv) {
  velmora::platform::use_large_pages_for_heap();
  return velmora::mcp::server_main(argc, argv);
}
