/*
 * Reserves and records queries of an access key for an NFC-e rejected with status 562, one row per
 * attempt in TB_PDV_FISC_CONS_562. IniciarConsulta562 inserts the row before the query goes out,
 * and ConcluirConsulta562 stores the answer on that same row, so it needs the attempt id of an
 * earlier start. Both take the current situation from Travar and compare it with what the caller
 * or the row holds. Both refuse a connection that is already in a transaction and commit their
 * own; RegistrarDiagnosticoIntervencao works in the caller's unit of work and leaves the commit to
 * it.
 */
#include "nfce/queue/corrections/Consultas562FireDAC.h"

#include "foundation/core/Excecao.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Fiscal::Correcoes {
namespace {

using Vendas::TUnidadeTrabalho;

// Seconds an unanswered query blocks another start for the same document. An answer that comes
// later is still stored, but ConcluirConsulta562 then returns false.
constexpr int ReservaConsulta562 = 300;
// Used for the length of the wait only; the test that demands a wait uses 60 s. The extra second
// keeps the caller from coming back right on the limit.
constexpr int IntervaloConsulta562 = 61;

// Accepts ASCII 0 to 9 only, and an empty text is refused.
bool SoDigitos(const QString& t) {
    for (QChar c : t)
        if (c < u'0' || c > u'9') return false;
    return !t.isEmpty();
}

// Queue row and document as read under lock. A null CSTAT or AMBIENTE becomes 0, which matches
// neither 562 nor an accepted environment.
struct TSituacao562 {
    QString Pendencia, Estado, Trabalhador, EstadoDocumento, Mensagem, XML, Chave, CNPJ;
    int64_t Versao = 0;
    int CStat = 0;
    int Ambiente = 0;
};

// The queue row of the document, then the document, both locked.
TSituacao562 Travar(TUnidadeTrabalho& u, const QString& documento) {
    // Read without a lock, just to learn which queue row to lock first. The document may change or
    // vanish until its own locked read below, so that read fetches the values and checks again.
    const auto d0 = u.Registro(QStringLiteral("select ID_PENDENCIA from TB_PDV_FISCAL_DOCUMENTO where ID = :D"),
                               {{"D", documento}});
    if (!d0) throw EReservaFiscal(QStringLiteral("Documento 562 nao encontrado"));
    const auto p = u.Registro(QStringLiteral("select ID, ESTADO, VERSAO_RESERVA, RESERVADA_POR from TB_PDV_FISCAL_PENDENCIA "
                                             "where ID = :P with lock"),
                              {{"P", d0->Texto("ID_PENDENCIA")}});
    if (!p) throw EReservaFiscal(QStringLiteral("Pendencia 562 nao encontrada"));
    const auto d = u.Registro(QStringLiteral("select ESTADO, CSTAT, AMBIENTE, MENSAGEM, XML_PREPARADO, CHAVE, CNPJ "
                                             "from TB_PDV_FISCAL_DOCUMENTO where ID = :D with lock"),
                              {{"D", documento}});
    if (!d) throw EReservaFiscal(QStringLiteral("Documento 562 nao encontrado"));
    TSituacao562 s;
    s.Pendencia = p->Texto("ID");
    s.Estado = p->Texto("ESTADO");
    s.Versao = p->Inteiro64("VERSAO_RESERVA");
    s.Trabalhador = p->Texto("RESERVADA_POR");
    s.EstadoDocumento = d->Texto("ESTADO");
    s.CStat = d->Nulo("CSTAT") ? 0 : d->Inteiro("CSTAT");
    s.Ambiente = d->Nulo("AMBIENTE") ? 0 : d->Inteiro("AMBIENTE");
    s.Mensagem = d->Texto("MENSAGEM");
    s.XML = d->Texto("XML_PREPARADO");
    s.Chave = d->Texto("CHAVE");
    s.CNPJ = d->Texto("CNPJ");
    return s;
}

QString Cortar(const QString& t, int n) { return t.size() > n ? t.left(n) : t; }

} // namespace

TConsultas562FireDAC::TConsultas562FireDAC(std::shared_ptr<BancoDados::TConexao> conexao) : FConexao(std::move(conexao)) {
    if (!FConexao) throw EArgumentNilException(QStringLiteral("Conexao"));
}

// Returns true when a new attempt was committed, so the query is the caller's to send. It returns
// false when this attempt is already registered for the same document and key, or when another one
// is still in flight. A changed situation or a wait still due is thrown.
bool TConsultas562FireDAC::IniciarConsulta562(const QString& documento, const QString& tentativa, const QString& chave,
                                              const QString& xmlOriginal, int64_t versao, int ambiente) {
    if (documento.isEmpty() || tentativa.size() != 36 || chave.size() != 44 || xmlOriginal.isEmpty() ||
        (ambiente != 1 && ambiente != 2))
        throw EDocumentoFiscal(QStringLiteral("Contexto da consulta 562 invalido"));
    if (!SoDigitos(chave)) throw EDocumentoFiscal(QStringLiteral("Chave da consulta 562 invalida"));
    if (FConexao->EmTransacao()) throw EReservaFiscal(QStringLiteral("Operacao fiscal exige transacao propria"));
    TUnidadeTrabalho u(*FConexao, nullptr);
    const TSituacao562 s = Travar(u, documento);
    // The key to query is the one at the end of the rejection message. Its first 35 characters
    // (state, year and month, CNPJ, model, series, number, emission type) must equal those of the
    // document's own key while the whole key differs, and characters 7 to 20 must be the
    // document's CNPJ.
    const bool mesma = s.EstadoDocumento == QLatin1String("REJEITADO") && s.CStat == 562 && s.Ambiente == ambiente &&
                       s.Estado == QLatin1String("INTERVENCAO") && s.Versao == versao && s.Trabalhador.isEmpty() &&
                       s.Mensagem.trimmed().right(44) == chave && s.XML == xmlOriginal &&
                       s.Chave.left(35) == chave.left(35) && s.Chave != chave && s.CNPJ == chave.mid(6, 14);
    if (!mesma) throw EReservaFiscal(QStringLiteral("Pendencia 562 mudou antes da consulta"));
    // Tested before the in-flight and interval checks, so that a repeated call gets false instead
    // of being told to wait because of its own row.
    if (const auto existente = u.Registro(
            QStringLiteral("select ID_DOCUMENTO, CHAVE_CONSULTADA from TB_PDV_FISC_CONS_562 where ID = :T"),
            {{"T", tentativa}})) {
        if (existente->Texto("ID_DOCUMENTO") == documento && existente->Texto("CHAVE_CONSULTADA") == chave) return false;
        throw EDocumentoFiscal(QStringLiteral("Consulta 562 pertence a outro contexto"));
    }
    if (u.Registro(QStringLiteral("select count(*) from TB_PDV_FISC_CONS_562 where ID_DOCUMENTO = :D and "
                                  "CONCLUIDA_EM is null and RESERVADA_ATE > current_timestamp"),
                   {{"D", documento}})
            ->Inteiro(0) > 0)
        return false;
    VerificarLimiteComunicacaoFiscal(u, chave, s.CNPJ, ambiente, QStringLiteral("CONSULTAR"));
    // Seconds since the latest start, by the database clock.
    const auto ultima = u.Registro(QStringLiteral("select datediff(millisecond from max(INICIADA_EM) to current_timestamp) "
                                                  "from TB_PDV_FISC_CONS_562 where ID_DOCUMENTO = :D"),
                                   {{"D", documento}});
    // max() over no rows still gives one row, with a null in it: that is the first query of the
    // document.
    if (ultima && !ultima->Nulo(0)) {
        const int64_t decorrido = ultima->Inteiro64(0);
        if (decorrido < 60 * 1000) {
            // Rounded up to whole seconds: 20500 ms after the latest start gives (61000 - 20500 +
            // 999) / 1000 = 41.
            const int espera = static_cast<int>((IntervaloConsulta562 * 1000 - decorrido + 999) / 1000);
            throw EComunicacaoFiscalAdiada(espera, QStringLiteral("Aguarde o intervalo da consulta da chave divergente."));
        }
    }
    // The version and the XML are kept so that ConcluirConsulta562 can tell whether the document
    // changed while the query was out.
    u.Executar(QStringLiteral("insert into TB_PDV_FISC_CONS_562 (ID, ID_DOCUMENTO, VERSAO_RESERVA, CHAVE_CONSULTADA, "
                              "CNPJ, AMBIENTE, RESERVADA_ATE, XML_ORIGEM) values (:T, :D, :V, :C, :J, :A, "
                              "dateadd(%1 second to current_timestamp), :X)")
                   .arg(ReservaConsulta562),
               {{"T", tentativa}, {"D", documento}, {"V", versao}, {"C", chave}, {"J", s.CNPJ}, {"A", ambiente},
                {"X", xmlOriginal}});
    u.Confirmar();
    return true;
}

// Returns whether the situation is still the one the query was started for; false does not mean
// that the answer was lost. An unknown attempt, or an answer for another key, throws and stores
// nothing.
bool TConsultas562FireDAC::ConcluirConsulta562(const QString& tentativa, const TRetornoFiscal& r) {
    if (FConexao->EmTransacao()) throw EReservaFiscal(QStringLiteral("Operacao fiscal exige transacao propria"));
    TUnidadeTrabalho u(*FConexao, nullptr);
    const auto doc = u.Registro(QStringLiteral("select ID_DOCUMENTO from TB_PDV_FISC_CONS_562 where ID = :T"),
                                {{"T", tentativa}});
    if (!doc) throw EDocumentoFiscal(QStringLiteral("Consulta 562 nao encontrada"));
    const TSituacao562 s = Travar(u, doc->Texto(0));
    // The attempt is locked last, after the queue row and the document; the first read above took
    // just its document id.
    const auto q = u.Registro(
        QStringLiteral("select CHAVE_CONSULTADA, VERSAO_RESERVA, XML_ORIGEM, CONCLUIDA_EM, XML_RETORNO, CSTAT, PROTOCOLO, "
                       "iif(RESERVADA_ATE > current_timestamp, 1, 0) as VIGENTE from TB_PDV_FISC_CONS_562 "
                       "where ID = :T with lock"),
        {{"T", tentativa}});
    if (q->Texto("CHAVE_CONSULTADA") != r.Chave)
        throw EDocumentoFiscal(QStringLiteral("Retorno da consulta 562 pertence a outra chave"));
    const bool atual = q->Inteiro("VIGENTE") == 1 && s.Versao == q->Inteiro64("VERSAO_RESERVA") &&
                       s.Estado == QLatin1String("INTERVENCAO") && s.Trabalhador.isEmpty() &&
                       s.EstadoDocumento == QLatin1String("REJEITADO") && s.CStat == 562;
    // The XML is compared besides the version, so a document prepared again under the same version
    // also gives false.
    const bool resultado = atual && q->Texto("XML_ORIGEM") == s.XML;
    // The same answer delivered twice writes nothing. The result is computed anew, so a repeat
    // after the reservation ran out returns false even if the first call returned true.
    if (!q->Nulo("CONCLUIDA_EM")) {
        const int cstat = q->Nulo("CSTAT") ? 0 : q->Inteiro("CSTAT");
        if (q->Texto("XML_RETORNO") == r.XML && cstat == r.CStat && q->Texto("PROTOCOLO") == r.Protocolo)
            return resultado;
        throw EDocumentoFiscal(QStringLiteral("Resposta 562 ja gravada com outro conteudo"));
    }
    // Recorded even when the situation changed: the answer is evidence.
    u.Executar(QStringLiteral("update TB_PDV_FISC_CONS_562 set CONCLUIDA_EM = current_timestamp, XML_RETORNO = :X, "
                              "CSTAT = :S, PROTOCOLO = :P, MENSAGEM = :M where ID = :T"),
               {{"X", r.XML}, {"S", r.CStat}, {"P", r.Protocolo}, {"M", Cortar(r.Mensagem, 1000)}, {"T", tentativa}});
    u.Confirmar();
    return resultado;
}

// Does nothing, without an error, if the row left INTERVENCAO, was leased or has another version.
// Both texts are sent because the choice is made in the SQL, on the stored value. The 10
// characters of the prefix count in the 1000, so a longer diagnosis keeps its first 990 behind it.
void RegistrarDiagnosticoIntervencao(Vendas::TUnidadeTrabalho& u, const QString& pendencia, const QString& diagnostico,
                                     int64_t versao, int pausa) {
    // An automatic-regularisation block in front survives the new text.
    u.Executar(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set PROXIMA_EXECUCAO = dateadd(:S second to current_timestamp), "
                              "ULTIMO_ERRO = iif(ULTIMO_ERRO starting with '[AUTOREG]', :B, :D) where ID = :P and "
                              "ESTADO = 'INTERVENCAO' and RESERVADA_POR is null and VERSAO_RESERVA = :V"),
               {{"S", pausa},
                {"B", Cortar(QStringLiteral("[AUTOREG] ") + diagnostico, 1000)},
                {"D", Cortar(diagnostico, 1000)},
                {"P", pendencia},
                {"V", versao}});
}

} // namespace Kestro::PDV::Fiscal::Correcoes
