#!/usr/bin/env bash
# Fails when the includes between the files of one folder run in a circle. A file and its header
# count as one unit: a.cpp including b.h while b.cpp includes a.h is a circle too, as each half
# then needs the other to build and to be understood. Within a folder the units form layers, and
# an include only ever goes down to a lower one (across folders the libraries' own order holds).
#
# cad is not checked: in cad/win32 the VARIANT conversion and the two IDispatch adapters (a COM
# object as our Dispatch, ours as a COM object) convert into each other, as an argument or a
# result of either kind may hold an object of the other.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

dirs=()
for d in engine platform ui workflows app simcad; do [ -d "$d" ] && dirs+=("$d"); done

grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "${dirs[@]}" \
  --include='*.h' --include='*.cpp' |
  sed -E 's/^([^:]+):[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1 \2/' |
  awk '
    function module(path) { sub(/\.(h|cpp)$/, "", path); return path }
    function folder(path) { sub(/\/[^\/]*$/, "", path); return path }
    function visit(node,    i, next_node, j, path) {
      state[node] = 1
      stack[++depth] = node
      for (i = 1; i <= count[node]; i++) {
        next_node = edge[node, i]
        if (state[next_node] == 1) {
          path = next_node
          for (j = depth; j > 0 && stack[j] != next_node; j--) path = stack[j] " -> " path
          print "include cycle: " next_node " -> " path
          cycles++
        } else if (state[next_node] == 0) {
          visit(next_node)
        }
      }
      depth--
      state[node] = 2
    }
    {
      from = module($1)
      to = module($2)
      if (from == to || folder($1) != folder($2)) next
      if (seen[from, to]++) next
      edge[from, ++count[from]] = to
      nodes[from] = 1
      nodes[to] = 1
    }
    END {
      for (node in nodes) if (!state[node]) visit(node)
      exit cycles > 0
    }'
echo "check-include-layers: the includes inside each folder of ${dirs[*]} run one way"
