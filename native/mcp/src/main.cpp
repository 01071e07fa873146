#include "server.h"

int main(int argc, char** argv) { return velmora::mcp::server_main(argc, argv); }
