#pragma once
// Kinds of message and the modal results the framework answers with.
#include <QtGlobal>

namespace Kestro::Mensagens {

// Order matters: rules compare kinds by position.
enum TTipoMensagem : int { tmAviso, tmInformacao, tmErro, tmConfirmar, tmAguardar, tmSucesso };

// Result of a modal window; the values are the ones every caller compares with.
using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;

// Default-button flag of the question dialogs: (flags & 0xF00) == 0x100 makes
// the negative button ("Não"/"Cancelar") the default.
constexpr int BotaoPadraoSegundo = 0x100;

// Handle of an open wait; 0 means no wait. Issued 1, 2, 3 ... never reused in a run.
using TIdEspera = quint64;

} // namespace Kestro::Mensagens
