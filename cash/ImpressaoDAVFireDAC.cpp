/*
 * Stores each DAV print as a row that moves between states. Preparar fixes the text, Reservar
 * moves the row to IMPRIMINDO under a new token, and Concluir lets the holder of that token end it
 * as IMPRESSA or INCERTA. These three read the row with lock and decide in the same transaction,
 * so the state they judged cannot change before their update. From IMPRESSA or INCERTA only a copy
 * prints again.
 */
#include "cash/ImpressaoDAVFireDAC.h"

#include "cash/internal/TransacaoCaixa.h"
#include "foundation/core/Hash.h"
#include "foundation/core/Identificador.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Caixa {

using namespace BancoDados;

namespace {

void ExigirChave(int terminal, int dav) {
    if (terminal <= 0 || dav <= 0) throw EArgumentException(QStringLiteral("Terminal/DAV invalidos"));
}

// Each writer commits its own step. Reservar has therefore committed IMPRIMINDO before the printer
// is driven, and a crash during the print leaves a row that shows it.
TTransacao TransacaoPropria(TConexao& conexao) {
    return Interno::TransacaoPropria(conexao, QStringLiteral("Impressao DAV exige transacao propria"));
}

// An empty note is stored as null; both read back as an empty text.
TValor Nota(const QString& erro) { return erro.isEmpty() ? TValor() : TValor(erro.left(500)); }

} // namespace

TImpressaoDAVFireDAC::TImpressaoDAVFireDAC(std::shared_ptr<TConexao> Conexao) : FConexao(std::move(Conexao)) {
    if (!FConexao) throw EArgumentNilException(QStringLiteral("Conexao"));
}

TImpressaoDAV TImpressaoDAVFireDAC::Preparar(int Terminal, int DAV, const QString& Texto) {
    if (Texto.trimmed().isEmpty()) throw EArgumentException(QStringLiteral("Texto do DAV vazio"));
    // The hash covers the text exactly as given; the trim above only tests for emptiness. A text
    // that differs by one trailing space counts as another text.
    const QString hash = Sha256Hex(Texto);
    TTransacao tx = TransacaoPropria(*FConexao);
    ExigirChave(Terminal, DAV);
    const auto r = tx.ConsultarRegistro(QStringLiteral("select TEXTO_HASH, TEXTO from TB_PDV_DAV_IMPRESSAO "
                                                       "where TERMINAL = :T and ID_DAV = :D with lock"),
                                        {{"T", Terminal}, {"D", DAV}});
    if (r) {
        // Comparing the text as well as the hash also refuses a row whose text was altered while
        // its hash stayed.
        if (r->Texto("TEXTO_HASH") != hash || r->Texto("TEXTO") != Texto)
            throw EInvalidOpException(QStringLiteral("DAV mudou depois do preparo da impressao; exige analise"));
    } else {
        tx.Executar(QStringLiteral("insert into TB_PDV_DAV_IMPRESSAO (TERMINAL, ID_DAV, TEXTO_HASH, TEXTO) "
                                   "values (:T, :D, :H, :TEXTO)"),
                    {{"T", Terminal}, {"D", DAV}, {"H", hash}, {"TEXTO", Texto}});
    }
    // The commit must come before the reload: Carregar reads in another transaction, which would
    // not see an uncommitted insert.
    tx.Confirmar();
    PontoFalha("caixa.dav.preparado");
    return Carregar(Terminal, DAV);
}

TImpressaoDAV TImpressaoDAVFireDAC::Carregar(int Terminal, int DAV) {
    ExigirChave(Terminal, DAV);
    TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
    const auto r = tx.ConsultarRegistro(QStringLiteral("select TEXTO, TEXTO_HASH, ESTADO, ERRO from "
                                                       "TB_PDV_DAV_IMPRESSAO where TERMINAL = :T and ID_DAV = :D"),
                                        {{"T", Terminal}, {"D", DAV}});
    if (!r) throw EArgumentException(QStringLiteral("Impressao DAV nao preparada"));
    TImpressaoDAV d{Terminal, DAV, r->Texto("TEXTO"), r->Texto("TEXTO_HASH"), r->Texto("ESTADO"), r->Texto("ERRO")};
    // The hash is recomputed at each load, so a stored text that no longer matches it is never
    // handed to the printer.
    if (Sha256Hex(d.Texto) != d.Hash) throw EInvalidOpException(QStringLiteral("Texto do DAV diverge da assinatura"));
    return d;
}

bool TImpressaoDAVFireDAC::Reservar(int Terminal, int DAV, int Operador, bool Copia, QString& Token) {
    // Cleared first, so a refused caller never keeps a token from an earlier call.
    Token.clear();
    if (Operador <= 0) throw EArgumentException(QStringLiteral("Operador invalido"));
    TTransacao tx = TransacaoPropria(*FConexao);
    ExigirChave(Terminal, DAV);
    // A null RESERVADA_ATE makes the comparison unknown, and iif then yields 0: a row without a
    // deadline is not active.
    const auto r = tx.ConsultarRegistro(
        QStringLiteral("select ESTADO, iif(RESERVADA_ATE > CURRENT_TIMESTAMP, 1, 0) as ATIVA "
                       "from TB_PDV_DAV_IMPRESSAO where TERMINAL = :T and ID_DAV = :D with lock"),
        {{"T", Terminal}, {"D", DAV}});
    if (!r) throw EArgumentException(QStringLiteral("Prepare o DAV antes de imprimir"));
    const QString estado = r->Texto("ESTADO");
    const bool ativa = r->Inteiro("ATIVA") == 1;
    bool concedida = false;
    // While the deadline runs even a copy is refused. Reserved at 10:00:00, a copy asked for at
    // 10:01:30 gets false; from 10:02:00 on a copy gets a new token, while a plain request only
    // turns the row INCERTA.
    if (estado == DAVImprimindo && ativa) {
        // someone is printing it now
    } else if (estado == DAVImprimindo && !Copia) {
        // The paper may or may not have come out, so a lapsed print is not repeated by itself.
        // TOKEN is left as it was: a late Concluir of the old holder still matches it, but can no
        // longer turn the row into IMPRESSA.
        tx.Executar(QStringLiteral("update TB_PDV_DAV_IMPRESSAO set ESTADO = 'INCERTA', RESERVADA_ATE = null, "
                                   "ERRO = 'Reserva expirou; conferir papel' where TERMINAL = :T and ID_DAV = :D"),
                    {{"T", Terminal}, {"D", DAV}});
    } else if (Copia || estado == DAVPendente) {
        const QString token = NovoIdentificador();
        // Replacing TOKEN shuts out the earlier holder, whose Concluir then fails with "Reserva
        // DAV substituida". The old error is cleared with it.
        tx.Executar(QStringLiteral("update TB_PDV_DAV_IMPRESSAO set ESTADO = 'IMPRIMINDO', TOKEN = :TOKEN, "
                                   "OPERADOR = :O, COPIA = :C, RESERVADA_ATE = dateadd(120 second to "
                                   "CURRENT_TIMESTAMP), ERRO = null where TERMINAL = :T and ID_DAV = :D"),
                    {{"TOKEN", token}, {"O", Operador}, {"C", Copia ? 1 : 0}, {"T", Terminal}, {"D", DAV}});
        Token = token;
        concedida = true;
    }
    // Also needed when nothing was granted: the change to INCERTA above has to persist although
    // the caller gets false.
    tx.Confirmar();
    if (concedida) PontoFalha("caixa.dav.reservado");
    return concedida;
}

void TImpressaoDAVFireDAC::Concluir(int Terminal, int DAV, const QString& Token, bool Sucesso, const QString& Erro) {
    if (Token.size() != 36) throw EArgumentException(QStringLiteral("Reserva DAV obrigatoria"));
    const QString final = QString::fromUtf16(Sucesso ? DAVImpressa : DAVIncerta);
    TTransacao tx = TransacaoPropria(*FConexao);
    ExigirChave(Terminal, DAV);
    const auto r = tx.ConsultarRegistro(QStringLiteral("select ESTADO, TOKEN, ERRO from TB_PDV_DAV_IMPRESSAO "
                                                       "where TERMINAL = :T and ID_DAV = :D with lock"),
                                        {{"T", Terminal}, {"D", DAV}});
    // Ownership is decided here by the token, not by the deadline: a holder that finishes after
    // 120 s may still conclude if nobody has touched the row since.
    if (!r || r->Texto("TOKEN") != Token) throw EInvalidOpException(QStringLiteral("Reserva DAV substituida"));
    if (r->Texto("ESTADO") == DAVImprimindo) {
        tx.Executar(QStringLiteral("update TB_PDV_DAV_IMPRESSAO set ESTADO = :E, ERRO = :ERRO, RESERVADA_ATE = null, "
                                   "CONCLUIDA_EM = CURRENT_TIMESTAMP where TERMINAL = :T and ID_DAV = :D"),
                    {{"E", final}, {"ERRO", Nota(Erro)}, {"T", Terminal}, {"D", DAV}});
    } else if (r->Texto("ESTADO") != final || r->Texto("ERRO") != Erro.left(500)) {
        throw EInvalidOpException(QStringLiteral("Resultado de impressao DAV imutavel"));
    }
    tx.Confirmar();
    PontoFalha("caixa.dav.concluido");
}

// Ignores RESERVADA_ATE, so it also ends reservations still running. Call it only when no live
// process can be printing for this terminal, or that process's successful Concluir will be
// refused.
int TImpressaoDAVFireDAC::ExpirarReservasInstanciaAnterior(int Terminal) {
    TTransacao tx = TransacaoPropria(*FConexao);
    const int64_t n = tx.Executar(
        QStringLiteral("update TB_PDV_DAV_IMPRESSAO set ESTADO = 'INCERTA', RESERVADA_ATE = null, ERRO = :ERRO "
                       "where TERMINAL = :T and ESTADO = 'IMPRIMINDO'"),
        {{"ERRO", QStringLiteral("Impressao interrompida; conferir papel e usar copia explicita")}, {"T", Terminal}});
    tx.Confirmar();
    return int(n);
}

// Unlike Carregar, this neither raises for an absent row nor checks the text against its hash; it
// answers the state alone.
QString TImpressaoDAVFireDAC::ConsultarEstado(TConexao& Conexao, int Terminal, int DAV) {
    TTransacao tx = Conexao.IniciarTransacao(TOpcoesTransacao::Leitura());
    return tx
        .ConsultarValor(QStringLiteral("select ESTADO from TB_PDV_DAV_IMPRESSAO where TERMINAL = :T and ID_DAV = :D"),
                        {{"T", Terminal}, {"D", DAV}})
        .ComoTexto();
}

} // namespace Kestro::PDV::Caixa
