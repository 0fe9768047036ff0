// SPDX-License-Identifier: Apache-2.0
#include "session/AlertChannels.h"

void AlertChannels::Dispatch(const Alert& alert, AlertChannel::Route route) {
    for (const std::unique_ptr<AlertChannel>& channel : m_channels) {
        if (channel->GetRoute() == route && channel->IsOn())
            SendTo(*channel, alert);
    }
}

void AlertChannels::SendTo(AlertChannel& channel, const Alert& alert) {
    if (m_shutdown)
        return;
    channel.Send(alert, [this, &channel, alert](const DeliveryOutcome& outcome) {
        if (!m_shutdown && m_onOutcome)
            m_onOutcome(channel, alert, outcome);
    });
}

bool AlertChannels::IsBusy() const {
    for (const std::unique_ptr<AlertChannel>& channel : m_channels) {
        if (channel->IsBusy())
            return true;
    }
    return false;
}

void AlertChannels::Shutdown() {
    m_shutdown = true;
    for (const std::unique_ptr<AlertChannel>& channel : m_channels)
        channel->Shutdown();
}
