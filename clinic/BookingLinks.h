#pragma once

#include <functional>

namespace clinic
{

// Links from the booking code to windows that other units own. Each unit sets its link when it
// is built; an empty link does nothing.
struct BookingLinks {
    // The settings window TFconfig on its general-settings page (page index 1), shown modally and
    // destroyed; asked for by the booking confirmation when the SMS account is incomplete.
    static std::function<void()> openGeneralSettings;
    // The agenda window (while "Fagenda" exists): its scheduler storage re-reads every event
    // (after a booking is saved), and its refresh cxButton10Clic (after a booking is deleted).
    static std::function<void()> agendaReloadEvents;
    static std::function<void()> agendaRefresh;
    // The patient card TFpaciente on Fcrm.Qcrm's current patient, shown modally and destroyed
    // (booking dialog's cxButton1).
    static std::function<void()> openPatientCard;
    // A new patient through the card: create it, append to Fcrm.Qcrm, show it, destroy it
    // (booking dialog's hidden cxButton7).
    static std::function<void()> newPatientCard;
    // The open patient card re-reads its bookings list Qagenda_paciente.
    static std::function<void()> refreshPatientBookings;
};

} // namespace clinic
