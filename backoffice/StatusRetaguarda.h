#pragma once
// The terminal's synchronisation status with the back office, as the
// checkout's footer shows it: how many sales and cash movements still wait to
// be sent, whether the last load or send failed, and whether the last
// successful exchange is too old. The status row TB_PDV_RETAGUARDA_STATUS
// (one per terminal) is written by the sending round and the master-data load
// and read by the main window on the screens' shared connection.
#include <QDateTime>
#include <QString>
#include <functional>

namespace Kestro::BancoDados {
class TConexao;
}

namespace Kestro::PDV::IntegracaoRetaguarda {

struct TStatusRetaguarda {
    QDateTime Verificacao; // last successful load or send; null when none
    int Pendentes = 0;     // sales plus cash movements still to be sent
    bool FalhaCarga = false;
    bool FalhaEnvio = false; // also: the status could not be read

    // The footer text; `falha` marks the indicator. Late: the verification is
    // more than 60 s ahead of `agora` or older than `limiteMinutos`.
    [[nodiscard]] QString Legenda(const QDateTime& agora, int limiteMinutos, bool& falha) const;

    bool operator==(const TStatusRetaguarda&) const = default;
};

// The rule by which a legacy coupon (alias "c" of TB_CUPOM) waits to be
// sent: the sending round selects by it and the footer counts by it.
[[nodiscard]] QString CondicaoCupomPendente();

// Reads the terminal's row and its pending counts on an open connection (a
// short read transaction); a missing row leaves zeros. Main thread (the
// screens' connection); raises the database's errors.
[[nodiscard]] TStatusRetaguarda CarregarStatusRetaguarda(BancoDados::TConexao& conexao, int terminal);

// Records the outcome of a send (`envio`) or a load: success clears its flag
// and stamps ULTIMA_VERIFICACAO with the database's time, failure sets its
// flag and keeps the time. Its own transaction on a connection without one
// (EInvalidOpException "Verificacao exige terminal e conexao local sem
// transacao" otherwise, nothing written). Any thread owning the connection.
void RegistrarVerificacaoRetaguarda(BancoDados::TConexao& conexao, int terminal, bool envio, bool sucesso);

// One tick of the window's back-office timer: both texts emptied; when
// active, the state read (a failure of any kind gives zeros with FalhaEnvio,
// never an error) and the last load and send texts taken.
void AtualizarEstadoRetaguarda(bool ativa, TStatusRetaguarda& estado, QString& textoCarga,
                               const std::function<QString(bool envio)>& lerUltimaSincronizacao,
                               const std::function<TStatusRetaguarda()>& lerEstado, QString& textoEnvio);

} // namespace Kestro::PDV::IntegracaoRetaguarda
