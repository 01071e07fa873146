# The layer table of the whole tree, read by check_layers.cmake. One line per level: its name, the
# folder (under the tree root) whose .h and .cpp files it owns, and the levels its files may
# include besides their own. A name in the last column also stands for every level named below
# it ("sim" is every sim/ room), and only levels listed earlier may be named, so the table is
# itself in layer order and cannot hold a cycle. Adding or moving a room is one line here.
#
#     level                    folder                         may include
layer(support/base             support/base/src               "")
layer(support/text             support/text/src               "support/base")
layer(sim/core                 sim/src/core                   "support")
layer(sim/encoding             sim/src/encoding               "support")
layer(sim/stores               sim/src/stores                 "support;sim/core")
layer(sim/setup                sim/src/setup                  "support;sim/core")
layer(sim/site                 sim/src/site                   "support;sim/core;sim/stores;sim/setup")
layer(sim/ground               sim/src/ground                 "support;sim/core;sim/stores;sim/site")
layer(sim/world                sim/src/world                  "support;sim/core;sim/stores;sim/setup;sim/site;sim/ground")
layer(sim/ants                 sim/src/ants                   "support;sim/core;sim/encoding;sim/stores;sim/setup;sim/site;sim/ground;sim/world")
layer(sim/tick                 sim/src/tick                   "support;sim/core;sim/encoding;sim/stores;sim/setup;sim/site;sim/ground;sim/world;sim/ants")
layer(sim/ecosystem            sim/src/ecosystem              "support;sim/core;sim/encoding;sim/stores;sim/setup;sim/site;sim/ground;sim/world;sim/ants;sim/tick")
layer(sim/snapshot             sim/src/snapshot               "support;sim/core;sim/encoding;sim/stores;sim/setup;sim/site;sim/ground;sim/world;sim/ants;sim/tick;sim/ecosystem")
layer(components/records       components/records/src         "support;sim")
layer(components/causality     components/causality/src       "support;sim;components/records")
layer(components/command       components/command/src         "support;sim;components/records")
layer(components/terminal-ui   components/terminal-ui/src     "support;sim;components/records;components/command")
layer(native/app/platform      native/app/src/platform        "support")
layer(native/app/localisation  native/app/src/localisation    "support;native/app/platform")
layer(native/app/runtime       native/app/src/runtime         "support;sim;components;native/app/platform;native/app/localisation")
layer(native/app/persistence   native/app/src/persistence     "support;sim;components;native/app/platform;native/app/localisation;native/app/runtime")
layer(native/app/terminal      native/app/src/terminal        "support;sim;components;native/app/platform;native/app/localisation;native/app/runtime;native/app/persistence")
layer(native/mcp               native/mcp/src                 "support;sim;components;native/app")

# Where the checked sources live: a folder matching one of these that holds a source outside
# every level's folder is refused, so a new unit or room cannot escape the table.
set(LAYER_SOURCE_FOLDERS support/*/src sim/src components/*/src native/*/src)
