# Build settings: client credentials and service addresses, overridable at configure
# time with -D. They reach the code through the generated header build_settings.hpp.
set(QST_IAM_CLIENT_ID "nc" CACHE STRING "OAuth client identifier of the host tool at the identity service")
set(QST_IAM_CLIENT_SECRET "nc" CACHE STRING "OAuth client secret of the host tool at the identity service")
