/*
 * Keeps the configuration the launch hands over; activity depends on its tracking identifier.
 */
#include "app/AnalyticsTracker.h"

void AnalyticsTracker::start(const Configuration &configuration)
{
    m_configuration = configuration;
}
