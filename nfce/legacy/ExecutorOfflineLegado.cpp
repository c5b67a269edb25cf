/*
 * Works through a terminal's queue of legacy offline coupons and, for each one, either hands it to
 * the journal for sending or tries to repair its XML first. ProcessarLegado picks the route:
 * stored XML without a 532 rejection is sent, while blank XML or a 532 goes to CorrigirCupom. The
 * repair either recalculates the totals or finds the original XML, and both ways end in one
 * restoration request passed to a callback. The connection must arrive with no open transaction. A
 * failing coupon does not stop the queue, and a marker kept in the object carries the position
 * from one call to the next.
 */
#include "nfce/legacy/ExecutorOfflineLegado.h"

#include <atomic>

#include "foundation/core/Hash.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/log/RegistroLog.h"
#include "nfce/legacy/CupomLegado.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Fiscal {

namespace {

// These flags belong to the process, not to one executor, so each notice is logged once however
// many executors or coupons meet the condition, and it names only the first coupon's key.
std::atomic_bool GCorrecaoRegistrada{false};
std::atomic_bool GRecalculoRegistrado{false};
std::atomic_bool GCopiaRegistrada{false};

// exchange sets the flag and returns its former value in one step, so when two threads arrive
// together only one sees false and writes the log.
void RegistrarUmaVez(std::atomic_bool& registrado, const QString& texto) {
    if (!registrado.exchange(true))
        Infraestrutura::RegistrarLogPDV(texto, QStringLiteral("FISCAL"));
}

// Index 34 is the 35th digit of the 44-digit access key, the emission type, where 9 means offline
// contingency. The size test keeps at(34) within the string.
bool ChaveOffline(const QString& chave) { return chave.size() > 34 && chave.at(34) == u'9'; }

} // namespace

// Only these six callbacks are mandatory. The others may be empty and are tested before use, so a
// missing one disables its repair route or falls back to a default.
TExecutorOfflineLegado::TExecutorOfflineLegado(TDependenciasOfflineLegado d) : F(std::move(d)) {
    if (!F.CNPJEmitente || !F.Ambiente || !F.Gateway || !F.ValidarAutorizacao || !F.ValidarEnvio ||
        !F.LimparDocumentos)
        throw EArgumentNilException(QStringLiteral("Dependencias do envio offline legado"));
}

TDocumentoFiscal TExecutorOfflineLegado::DocumentoDoCupom(const TCupomOfflineLegado& c, const QString& cnpj,
                                                          int ambiente) {
    TDocumentoFiscal d;
    d.XMLPreparado = c.XML;
    d.Chave = c.Chave;
    d.Numero = c.Numero;
    d.Serie = c.Serie;
    d.CNPJ = cnpj;
    d.Ambiente = ambiente;
    d.TipoEmissao = TipoEmissaoOffline;
    // The numeric code fills indexes 35 to 42 of the key: "00012345" gives 12345. A short key or a
    // non-digit makes toInt fail and leaves 0.
    bool ok = false;
    const int cnf = c.Chave.mid(35, 8).toInt(&ok);
    d.CNF = ok ? cnf : 0;
    d.Emissao = c.Emissao;
    return d;
}

QString TExecutorOfflineLegado::ProcessarLegado(const std::shared_ptr<BancoDados::TConexao>& conexao, int terminal,
                                                const std::function<bool()>& parar) {
    if (!conexao)
        throw EArgumentNilException(QStringLiteral("Conexao"));
    if (conexao->EmTransacao())
        throw EReservaFiscal(QStringLiteral("Fila legada exige conexao sem transacao"));
    QString resultado;
    const QString cnpj = F.CNPJEmitente();
    // Without a 14-character CNPJ the call ends with an empty result, before the documents are
    // cleared or the queue is read.
    if (cnpj.size() != 14)
        return resultado;
    const int ambiente = F.Ambiente();
    F.LimparDocumentos();
    // Clears the documents again on every exit from here on, exceptions included. Errors are
    // swallowed because one leaving a destructor would terminate the program.
    struct TLimpar {
        const std::function<void()>& Limpar;
        ~TLimpar() {
            try {
                Limpar();
            } catch (...) {
            }
        }
    } limpar{F.LimparDocumentos};

    TComunicacaoLegada journal(conexao);
    const QList<TCupomOfflineLegado> cupons =
        ListarFilaOfflineLegada(*conexao, terminal, FUltimaEmissaoLegada, ambiente);
    // An empty list resets the marker, so the next call asks for the queue with no starting point.
    if (cupons.isEmpty())
        FUltimaEmissaoLegada.clear();
    for (const TCupomOfflineLegado& c : cupons) {
        if (parar && parar())
            break;
        // Set before the work so that a coupon which keeps failing does not hold back those behind
        // it. A stop request leaves the marker at the last coupon attempted.
        FUltimaEmissaoLegada = c.EmissaoExata; // also when the coupon then fails
        try {
            const TDocumentoFiscal d = DocumentoDoCupom(c, cnpj, ambiente);
            const int tratada = RejeicaoTratavelLegada(c.Status, c.MensagemStatus);
            // For example, a 778 with stored XML is sent here, while a 532 with the same XML goes
            // on to correction.
            if (!c.XML.trimmed().isEmpty() && tratada != 532) {
                const QString texto = journal.RecuperarOffline(
                    d, terminal, c.Emissao, F.Gateway, [&](const TRetornoFiscal& r) { F.ValidarAutorizacao(d, r); },
                    [&] { F.ValidarEnvio(d, c.Total); });
                // The last non-empty text wins: a later coupon's message or failure replaces an
                // earlier one.
                if (!texto.isEmpty())
                    resultado = texto;
            } else if (!F.RestaurarXML) {
                RegistrarUmaVez(GCorrecaoRegistrada,
                                QStringLiteral("Correcao automatica de NFC-e offline legada sem XML ou com rejeicao "
                                               "532 indisponivel nesta versao; cupom ") +
                                    c.Chave);
            } else {
                // These three error types mean the coupon needs a person, so it is marked for
                // review with the reason. Anything else, including a failure while marking,
                // reaches the outer catch and becomes the result text.
                try {
                    CorrigirCupom(conexao, journal, terminal, c, d);
                } catch (const EDocumentoFiscal& e) {
                    MarcarRevisaoFilaOfflineLegada(*conexao, terminal, ambiente, tratada, c, e.Mensagem());
                } catch (const EArgumentException& e) {
                    MarcarRevisaoFilaOfflineLegada(*conexao, terminal, ambiente, tratada, c, e.Mensagem());
                } catch (const EInvalidOpException& e) {
                    MarcarRevisaoFilaOfflineLegada(*conexao, terminal, ambiente, tratada, c, e.Mensagem());
                }
            }
        } catch (const std::exception& e) {
            resultado = QStringLiteral("Offline legado: ") + MensagemExcecao(e);
        }
    }
    return resultado;
}

void TExecutorOfflineLegado::CorrigirCupom(const std::shared_ptr<BancoDados::TConexao>& conexao,
                                           TComunicacaoLegada& journal, int terminal, const TCupomOfflineLegado& c,
                                           TDocumentoFiscal d) {
    const QDate hoje = F.Hoje ? F.Hoje() : Kestro::Relogio::Hoje();
    if (!DataNoPeriodoDeConsulta(hoje, c.Emissao.date()) || c.Operador <= 0 || c.Numero <= 0 || c.SerieAusente ||
        !ChaveOffline(c.Chave))
        throw EDocumentoFiscal(QStringLiteral("Confira periodo, operador e identidade original da NFC-e offline"));
    // ProcessarLegado sends only blank XML or a 532 here, so XML that is present implies a 532.
    if (!c.XML.trimmed().isEmpty()) {
        Recalcular532(conexao, journal, terminal, c, std::move(d));
        return;
    }
    if (!StatusLegadoAdmiteRecuperacao(c.Status, c.MensagemStatus))
        throw EDocumentoFiscal(QStringLiteral("A pendencia exige conferencia na Manutencao de NFC-e"));
    RecuperarOriginal(conexao, terminal, c, d);
}

void TExecutorOfflineLegado::Recalcular532(const std::shared_ptr<BancoDados::TConexao>& conexao,
                                           TComunicacaoLegada& journal, int terminal, const TCupomOfflineLegado& c,
                                           TDocumentoFiscal d) {
    // Returning instead of raising leaves the coupon without a review mark.
    if (!F.PrepararCorrecao532) {
        RegistrarUmaVez(GRecalculoRegistrado,
                        QStringLiteral("Recalculo automatico da rejeicao 532 de NFC-e offline legada indisponivel "
                                       "nesta versao; cupom ") +
                            c.Chave);
        return;
    }
    {
        // Another worker holds the key, or the journal asked to wait.
        Vendas::TUnidadeTrabalho u(*conexao, nullptr, BancoDados::TOpcoesTransacao::Leitura());
        // A null date makes its comparison unknown and so does not block; neither does a token
        // whose reservation has expired. The enclosing block ends this read unit before the
        // connection is used again below.
        if (u.Registro(QStringLiteral("select first 1 1 from TB_PDV_FISC_LEG_RES where CHAVE = :K and AMBIENTE = :A "
                                      "and (PROXIMA_EXECUCAO > current_timestamp or (TOKEN is not null and "
                                      "RESERVADA_ATE > current_timestamp))"),
                       {{"K", d.Chave}, {"A", d.Ambiente}}))
            return;
    }
    d.CStat = 532;
    // Calculated before the consultation, so a failure here stops the coupon before the authority
    // is asked. The text is used only if the answer is 217.
    const QString recalculado = F.PrepararCorrecao532(*conexao, terminal, d, c.Total);
    const TRetornoFiscal r = journal.ConsultarManual(
        d, terminal, c.Emissao, F.Gateway, [&](const TRetornoFiscal& ret) { F.ValidarAutorizacao(d, ret); }, false, {});
    // The new XML may replace the old only when the authority does not know the key; otherwise the
    // stored XML stays.
    if (r.Tipo == rfNaoLocalizado && r.CStat == 217) {
        SolicitarRestauracao(conexao, terminal, c, d, OrigemCorrecaoTributariaLegada,
                             QStringLiteral("Fila fiscal: ICMS total recalculado pelos itens do XML original assinado"),
                             recalculado, false);
        return;
    }
    // A rejection other than 656 is raised and ends as a review mark; a 656 or any other kind of
    // answer returns quietly.
    if (r.Tipo == rfRejeitado && r.CStat != 656)
        throw EDocumentoFiscal(QStringLiteral("Consulta retornou %1: %2").arg(r.CStat).arg(r.Mensagem));
}

void TExecutorOfflineLegado::RecuperarOriginal(const std::shared_ptr<BancoDados::TConexao>& conexao, int terminal,
                                               const TCupomOfflineLegado& c, const TDocumentoFiscal& d) {
    if (!F.ValidarCopia) {
        RegistrarUmaVez(GCopiaRegistrada,
                        QStringLiteral("Recuperacao automatica do XML original de NFC-e offline legada indisponivel "
                                       "nesta versao; cupom ") +
                            c.Chave);
        return;
    }
    const auto validar = [&](const QString& xml) { return F.ValidarCopia(*conexao, terminal, d, c.Total, xml); };
    // The authorisation answer is preferred to the sent XML, and origem follows whichever source
    // supplied the text.
    QString origem = OrigemJournalAutorizadoLegado;
    QString xml = LerXMLRetornoDoJournal(*conexao, terminal, d, c.Emissao);
    if (xml.isEmpty()) {
        origem = OrigemJournalFiscalLegado;
        xml = LerXMLEnviadoDoJournal(*conexao, terminal, d, c.Emissao);
    }
    // A journal text that fails validation raises and ends the attempt, without falling back to
    // the files. In the file search the same validator merely discards a bad candidate.
    if (!xml.isEmpty()) {
        (void)validar(xml);
    } else {
        const QString pastaNFe = F.PastaNFe ? F.PastaNFe(d.CNPJ, c.Emissao.date()) : QString();
        const QString backup = F.PastaBackupXMLLegado ? F.PastaBackupXMLLegado() : QString();
        const TCopiaXMLLegada copia = LocalizarCopiaXMLLegada(pastaNFe, backup, d.Chave, c.Emissao, validar);
        origem = copia.Arquivo;
        xml = copia.XML;
    }
    if (xml.isEmpty())
        throw EDocumentoFiscal(QStringLiteral("XML original nao encontrado no historico nem nos arquivos do PDV"));
    SolicitarRestauracao(conexao, terminal, c, d, origem,
                         QStringLiteral("XML original recuperado automaticamente pela fila fiscal"), xml, true);
}

void TExecutorOfflineLegado::SolicitarRestauracao(const std::shared_ptr<BancoDados::TConexao>& conexao, int terminal,
                                                  const TCupomOfflineLegado& c, const TDocumentoFiscal& d,
                                                  const QString& origem, const QString& motivo, const QString& xml,
                                                  bool copiaOriginal) {
    // Shared by both repairs. Anterior carries the coupon's stored XML, which is blank when an
    // original is being recovered.
    TPedidoRestauracaoXML p = TPedidoRestauracaoXML::DoDocumento(d, terminal, c.Operador, c.Emissao, c.Total);
    p.Automatica = p.RetomarEnvio = true;
    p.Arquivo = origem;
    p.Motivo = motivo;
    p.Anterior = c.XML;
    p.Recuperado = xml;
    p.ExigeCopiaOriginal = copiaOriginal;
    // A recalculated text is not a copy of the original, so the request carries the 532 it answers
    // and the SHA-256 of the proposed XML.
    if (!copiaOriginal) {
        p.StatusRevisao = 532;
        p.HashProposto = Sha256Hex(xml);
    }
    // ProcessarLegado has already checked that this callback is set; calling an empty
    // std::function would throw.
    F.RestaurarXML(conexao, p);
}

} // namespace Kestro::PDV::Fiscal
