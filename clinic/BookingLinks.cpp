/*
 * Defines the static links that BookingLinks declares; each one stays empty until the unit that
 * owns its window assigns it.
 */
#include "BookingLinks.h"

namespace clinic
{

std::function<void()> BookingLinks::openGeneralSettings;
std::function<void()> BookingLinks::agendaReloadEvents;
std::function<void()> BookingLinks::agendaRefresh;
std::function<void()> BookingLinks::openPatientCard;
std::function<void()> BookingLinks::newPatientCard;
std::function<void()> BookingLinks::refreshPatientBookings;

} // namespace clinic
