// Orderly teardown of whatever start-up created, after a full or a failed start-up.
#pragma once

void shutdownAgent();
