# Build settings: client credentials and service addresses, overridable at configure
# time with -D. They reach the code through the generated headers build_settings.hpp (kit)
# and service_settings.hpp (plug-in).
set(QST_IAM_CLIENT_ID "nc" CACHE STRING "OAuth client identifier of the host tool at the identity service")
set(QST_IAM_CLIENT_SECRET "nc" CACHE STRING "OAuth client secret of the host tool at the identity service")

# Data-service API hosts, one per environment. Each host carries exactly one "%s"
# slot that receives the region name as one label; the scheme "https" and the
# path "/v4/norvale" are fixed in the code.
set(QST_QDS_HOST_PRODUCTION "api.%s.quillstone.cloud.norvale.com" CACHE STRING "Data-service host of the production environment")
set(QST_QDS_HOST_STAGING "api.%s.quillstone.test.cloud.norvale.com" CACHE STRING "Data-service host of the staging environment")
set(QST_QDS_HOST_PREPRODUCTION "api.%s.quillstone.preprod.cloud.norvale.com" CACHE STRING "Data-service host of the pre-production environment")
set(QST_QDS_HOST_DEV_KX_01 "api.%s.dev-kx-01.quillstone.dev.cloud.norvale.com" CACHE STRING "Data-service host of development environment 1")
set(QST_QDS_HOST_DEV_KX_02 "api.%s.dev-kx-02.quillstone.dev.cloud.norvale.com" CACHE STRING "Data-service host of development environment 2")
set(QST_QDS_HOST_DEV_KX_03 "api.%s.dev-kx-03.quillstone.dev.cloud.norvale.com" CACHE STRING "Data-service host of development environment 3")
set(QST_QDS_HOST_TEST_KX_01 "api.%s.test-kx-01.quillstone.dev.cloud.norvale.com" CACHE STRING "Data-service host of test environment 1")
set(QST_QDS_HOST_PIPELINE "api.%s.pipeline.quillstone.dev.cloud.norvale.com" CACHE STRING "Data-service host of the delivery-pipeline environment")
foreach(_qds_host QST_QDS_HOST_PRODUCTION QST_QDS_HOST_STAGING QST_QDS_HOST_PREPRODUCTION
                  QST_QDS_HOST_DEV_KX_01 QST_QDS_HOST_DEV_KX_02 QST_QDS_HOST_DEV_KX_03
                  QST_QDS_HOST_TEST_KX_01 QST_QDS_HOST_PIPELINE)
  string(REGEX MATCHALL "%s" _qds_slots "${${_qds_host}}")
  list(LENGTH _qds_slots _qds_slot_count)
  if(NOT _qds_slot_count EQUAL 1)
    message(FATAL_ERROR "${_qds_host} must contain exactly one %s region slot: '${${_qds_host}}'")
  endif()
endforeach()

# Inventory service base URLs (scheme and host, no path): a production and a
# staging URL for each of the two generations of the service.
set(QST_INVENTORY_V1_PRODUCTION_URL "https://inventory.norvale.com" CACHE STRING "Inventory base URL, first generation, production")
set(QST_INVENTORY_V1_STAGING_URL "https://inventory.test.norvale.com" CACHE STRING "Inventory base URL, first generation, staging")
set(QST_INVENTORY_V2_PRODUCTION_URL "https://inventory.cloud.norvale.com" CACHE STRING "Inventory base URL, second generation, production")
set(QST_INVENTORY_V2_STAGING_URL "https://inventory.test.cloud.norvale.com" CACHE STRING "Inventory base URL, second generation, staging")
