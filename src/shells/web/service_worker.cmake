# Writes the page's service worker (web/service_worker.js.in) with the files it keeps and
# the name of their cache: the program's version and a digest of those files.
#   cmake -DSITE=<site> -DFILES=<names> -DVERSION=<version> -DTEMPLATE=<in> -DOUTPUT=<js> -P service_worker.cmake
set(digests "")
set(quoted "'./'")
foreach(name ${FILES})
  file(SHA256 ${SITE}/${name} digest)
  string(APPEND digests "${name} ${digest}\n")
  string(APPEND quoted ", '${name}'")
endforeach()
string(SHA256 all "${digests}")
string(SUBSTRING ${all} 0 12 short)
set(KORVANE_CACHE_NAME "korvane-web-${VERSION}-${short}")
set(KORVANE_CACHED_FILES "${quoted}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)

# What a host is given (scripts/package.sh): these, the service worker, the read-me and
# the firmware folder with its read-me, and nothing an older build left in the folder.
set(listing "")
foreach(name ${FILES} service_worker.js README.txt firmware/README.txt)
  string(APPEND listing "${name}\n")
endforeach()
file(WRITE ${SITE}/../site-files.txt "${listing}")
