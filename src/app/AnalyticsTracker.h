#pragma once

#include <QString>

// The usage-analytics component. The launch hands it its configuration; without a tracking
// identifier it stays inactive and nothing leaves the device. The identifiers are settings of the
// app's accounts with the analytics services, never built in.
class AnalyticsTracker {
public:
    struct Configuration {
        QString trackingId;             // the page-analytics tracker; empty: off
        int dispatchIntervalSeconds = 20;
        bool trackUncaughtExceptions = true;
        bool debug = false;
        QString appKey;                 // the second service's key; empty: off
        int reportPolicy = 1;
        QString channelId;
    };

    void start(const Configuration &configuration);

    bool isActive() const { return !m_configuration.trackingId.isEmpty(); }
    const Configuration &configuration() const { return m_configuration; }

private:
    Configuration m_configuration;
};
