# Sourced by scripts/build.sh and scripts/sanitize.sh: what both builds need from the
# environment so that a clean clone's build comes from the cache.
# Resources carry a fixed time instead of their files' (a clone's are all new), so a clean
# clone's resource sources are the same text as the last build's.
export QT_RCC_SOURCE_DATE_OVERRIDE=${QT_RCC_SOURCE_DATE_OVERRIDE:-1}
# The cache's keys name the clone's files relative to it, not where it lies: a new clone, or
# another folder of the same tree, takes the objects an earlier build left (ccache's default
# keys every object to the folder it was built in).
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
