/*
 * Checks local NFC-e numbering and archived XML against the database and records a supervisor's
 * conclusion. The class holds the connection and context and passes them to free functions that do
 * the work. An external XML must first yield an identity matching the selection, then pass the
 * restoration and signature checks, and only then is it compared with the base. The queries here
 * run in read transactions that end in a rollback, and the conclusion goes to the log.
 */
#include "nfce/pending/ConferenciaRestauracaoNFCe.h"

#include <algorithm>

#include "foundation/database/Transacao.h"
#include "foundation/log/RegistroLog.h"
#include "nfce/emission/DocumentosFiscais.h"
#include "nfce/corrections/IdentidadeRestauracaoNFCe.h"
#include "nfce/legacy/ConsultaFiscalNFCe.h"

namespace Kestro::PDV::Fiscal {

using namespace BancoDados;

namespace {

// The largest number that fits the nine digits the access key reserves for it.
constexpr int NumeroMaximo = 999999999;

// Reads a number out of the key, or returns the caller's fallback. The length check matters
// because mid shortens a slice that runs past the end: a 30-character key would otherwise give a
// number from only five of the nine digits.
int Fatia(const QString& chave, int inicio, int tamanho, int seNaoNumero) {
    bool ok = false;
    const int n = chave.mid(inicio, tamanho).toInt(&ok);
    return ok && chave.size() >= inicio + tamanho ? n : seNaoNumero;
}

int InteiroOuZero(const TRegistro& r, const char* coluna) { return r.Nulo(coluna) ? 0 : r.Inteiro(coluna); }

} // namespace

// Predicts the next number without reserving it. A CNPJ that is not 14 characters long, an
// environment other than 1 or 2, or a terminal outside 1 to 999 gives empty text before the
// database is touched. The terminal number is used as the series.
QString DescreverNumeracaoLocal(TConexao& conexao, const QString& cnpj, int ambiente, int terminal, int referencia,
                                const QDate& hoje) {
    if (cnpj.size() != 14 || (ambiente != 1 && ambiente != 2) || terminal < 1 || terminal > 999)
        return {};
    const int serie = terminal;
    QString r = QStringLiteral("Numeracao local do terminal %1, serie %2, ambiente %3. ")
                    .arg(terminal)
                    .arg(serie)
                    .arg(ambiente);
    TTransacao tx = conexao.IniciarTransacao(TOpcoesTransacao::Leitura());
    const TListaParametros identidade{{"C", cnpj}, {"A", ambiente}, {"S", serie}};
    // RDB$DATABASE is Firebird's one-row system table, so a row comes back even when nothing is
    // found, and dereferencing the result relies on that. A missing value arrives as a null
    // column.
    const TRegistro l = *tx.ConsultarRegistro(
        QStringLiteral("select (select ULTIMO_NUMERO from TB_PDV_FISCAL_NUMERACAO where CNPJ = :C and AMBIENTE = :A "
                       "and SERIE = :S) as CONTADOR, (select max(NUMERO) from TB_PDV_FISCAL_DOCUMENTO where CNPJ = :C "
                       "and AMBIENTE = :A and SERIE = :S) as DOCUMENTO, (select max(DFE_NUMERO) from TB_CUPOM where "
                       "DFE_MODELO = 65 and DFE_SERIE = :S) as CUPOM from RDB$DATABASE"),
        identidade);
    const int documento = InteiroOuZero(l, "DOCUMENTO");
    const int cupom = InteiroOuZero(l, "CUPOM");
    int contador = InteiroOuZero(l, "CONTADOR");
    if (l.Nulo("CONTADOR")) {
        // With no counter the coupon and the configured reference stand in for it, but not the
        // document. With coupon 40, reference 50 and document 60 the counter becomes 50 and the
        // next test warns that it is behind.
        contador = std::max(cupom, referencia);
        r += QStringLiteral("Contador ainda nao inicializado. ");
    }
    // A known number above the counter means that counting on could repeat a used one. This is
    // tested first, so no next number is announced in that case.
    if (contador < std::max({documento, cupom, referencia})) {
        r += QStringLiteral("Contador em %1, abaixo da referencia local (configuracao %2, documento %3, cupom %4). "
                            "Confira antes de emitir.")
                 .arg(contador)
                 .arg(referencia)
                 .arg(documento)
                 .arg(cupom);
    } else if (contador >= NumeroMaximo) {
        r += QStringLiteral("A serie atingiu o limite de numeracao.");
    } else {
        // The branch above has taken the limit, so adding one stays within nine digits.
        const int proximo = contador + 1;
        r += QStringLiteral("Proximo numero previsto %1, sem reserva.").arg(proximo);
        // The year of a voiding request is kept as the two digits of inutNFe;
        // a four-digit one is read the same.
        const int pedidos =
            tx.ConsultarValor(QStringLiteral("select count(*) from TB_PDV_INUT_MANUAL where CNPJ = :C and "
                                             "AMBIENTE = :A and SERIE = :S and ANO in (:ANO2, :ANO4) and "
                                             ":N between NUM_INICIAL and NUM_FINAL"),
                              {{"C", cnpj},
                               {"A", ambiente},
                               {"S", serie},
                               {"ANO2", hoje.year() % 100},
                               {"ANO4", hoje.year()},
                               {"N", proximo}})
                .ComoInteiro();
        if (pedidos > 0)
            r += QStringLiteral(" Ha pedido de inutilizacao local para esse numero. Confira antes de emitir.");
    }
    tx.Desfazer();
    return r;
}

// The active terminal is added even if TB_ECF does not list it, so the terminal in use can be
// selected. Numbers outside 1 to 999 are left out from either source.
QList<int> ListarTerminaisConferencia(TConexao& conexao, int terminalAtivo) {
    QList<int> r;
    TTransacao tx = conexao.IniciarTransacao(TOpcoesTransacao::Leitura());
    TResultado q = tx.Consultar(QStringLiteral("select ECF_ID from TB_ECF where ECF_ID between 1 and 999"));
    while (q.Proximo())
        r << q.Inteiro(0);
    tx.Desfazer();
    if (terminalAtivo >= 1 && terminalAtivo <= 999)
        r << terminalAtivo;
    // unique removes only neighbouring duplicates, so the list must be sorted first: 3, 1 plus
    // active 1 becomes 1, 3.
    std::sort(r.begin(), r.end());
    r.erase(std::unique(r.begin(), r.end()), r.end());
    return r;
}

// Looks the archive document up by number, by key with protocol, and against the counter. Null
// keys are turned into empty text in the query because a comparison with null would not count
// them.
TComparacaoAcervoNFCe CompararAcervoNFCe(TConexao& conexao, const QString& cnpj, const TDocumentoAcervoNFCe& d) {
    TComparacaoAcervoNFCe r;
    r.Documento = d;
    TTransacao tx = conexao.IniciarTransacao(TOpcoesTransacao::Leitura());
    // A number reserved without a key is held by another document too.
    const TRegistro l = *tx.ConsultarRegistro(
        QStringLiteral(
            "select (select ULTIMO_NUMERO from TB_PDV_FISCAL_NUMERACAO where CNPJ = :C and AMBIENTE = :A and "
            "SERIE = :S) as CONTADOR, (select count(*) from TB_PDV_FISCAL_DOCUMENTO where CNPJ = :C and AMBIENTE = :A "
            "and SERIE = :S and NUMERO = :N and coalesce(CHAVE, '') <> :K) as OUTRA_CHAVE, (select count(*) from "
            "TB_PDV_FISCAL_DOCUMENTO where CNPJ = :C and AMBIENTE = :A and CHAVE = :K and PROTOCOLO = :P) as "
            "DOCUMENTOS, (select count(*) from TB_CUPOM where DFE_CHAVE = :K and DFE_PROTOCOLO = :P) as CUPONS "
            "from RDB$DATABASE"),
        {{"C", cnpj}, {"A", d.Ambiente}, {"S", d.Serie}, {"N", d.Numero}, {"K", d.Chave}, {"P", d.Protocolo}});
    tx.Desfazer();
    // A different key on the same number outranks a protocol that was found. When neither applies,
    // Situacao keeps the initial value of its type.
    if (l.Inteiro("OUTRA_CHAVE") > 0)
        r.Situacao = saConflitoChave;
    else if (l.Inteiro("DOCUMENTOS") > 0 || l.Inteiro("CUPONS") > 0)
        r.Situacao = saProtocoloLocalizado;
    // The counter holds the last number used, so for document 120 a counter of 120 is enough and
    // 119 is not. A missing counter is treated as too low.
    r.ContadorInsuficiente = l.Nulo("CONTADOR") || l.Inteiro("CONTADOR") < d.Numero;
    return r;
}

namespace {

// The emission this base registered for the key (invalid when it has none).
QDateTime EmissaoRegistrada(TConexao& conexao, const QString& cnpj, const TDocumentoAcervoNFCe& d) {
    TTransacao tx = conexao.IniciarTransacao(TOpcoesTransacao::Leitura());
    // An aggregate returns a row even when nothing matches, so a key that was not found shows up
    // as a null EMISSAO.
    const auto r = tx.ConsultarRegistro(QStringLiteral("select min(EMISSAO) as EMISSAO from TB_PDV_FISCAL_DOCUMENTO "
                                                       "where CNPJ = :C and AMBIENTE = :A and CHAVE = :K"),
                                        {{"C", cnpj}, {"A", d.Ambiente}, {"K", d.Chave}});
    tx.Desfazer();
    return r && !r->Nulo("EMISSAO") ? r->DataHora("EMISSAO") : QDateTime();
}

} // namespace

// Refuses by exception, and a comparison is returned only for an XML that passed every check. The
// order goes from the identity read from the XML to the signature, which also needs the emission
// registered in the base.
TComparacaoAcervoNFCe ConferirXMLAcervoNFCe(TConexao& conexao, int terminalAtivo, int terminal, int ambiente,
                                            const QString& cnpj, const QString& xml,
                                            const TLerDocumentoHistorico& lerIdentidade) {
    if (!lerIdentidade)
        throw EArgumentNilException(QStringLiteral("Leitor do XML historico"));
    const TIdentificacaoDocumentoHistorico id = lerIdentidade(xml);
    TDocumentoAcervoNFCe d;
    d.Chave = id.Chave;
    d.Protocolo = id.Protocolo;
    d.Ambiente = ambiente;
    // Series and number come from the key itself, three digits from position 22 and nine from
    // position 25. The number's fallback of 0 makes an unreadable slice fail the test below.
    d.Serie = Fatia(d.Chave, 22, 3, -1);
    d.Numero = Fatia(d.Chave, 25, 9, 0);
    // The series is compared with the terminal because the two are the same number here. A
    // protocol of blanks alone counts as no authorisation.
    if (id.CNPJ != cnpj || id.Ambiente != ambiente || id.Modelo != 65 || d.Serie != terminal || d.Numero <= 0 ||
        d.Protocolo.trimmed().isEmpty())
        throw EDocumentoFiscal(
            QStringLiteral("XML precisa ter autorizacao e pertencer ao emitente, ambiente e serie selecionados."));
    Correcoes::ValidarRestauracaoNFCe(xml, cnpj, ambiente, d.Protocolo, d.Chave, d.Serie, d.Numero);
    // A supervisor's conclusion rests on it: an archive XML changed after signing decides nothing.
    Correcoes::ExigirAssinaturaNFCe(conexao, terminalAtivo, xml, cnpj, EmissaoRegistrada(conexao, cnpj, d));
    return CompararAcervoNFCe(conexao, cnpj, d);
}

QString DescreverComparacaoAcervo(const TComparacaoAcervoNFCe& c) {
    // Key and protocol go into one arg call, which fills both places at once, so a percent sign in
    // the key cannot be taken for the protocol's place.
    QString r = QStringLiteral("Acervo externo: NFC-e %1, chave %2, protocolo %3. ")
                    .arg(c.Documento.Numero)
                    .arg(c.Documento.Chave, c.Documento.Protocolo);
    switch (c.Situacao) {
    case saProtocoloAusente: r += QStringLiteral("O protocolo desta chave nao consta na base restaurada. "); break;
    case saProtocoloLocalizado: r += QStringLiteral("A chave e o protocolo constam na base. "); break;
    case saConflitoChave: r += QStringLiteral("Ha chave diferente reservada para o mesmo numero na base. "); break;
    }
    // Added whatever the situation is: a document whose protocol was found can still be followed
    // by the warning about the counter.
    r += c.ContadorInsuficiente ? QStringLiteral("O documento externo ultrapassa o contador local ou o contador esta "
                                                 "ausente. Encaminhe ao suporte antes de emitir.")
                                : QStringLiteral("A comparacao cobre somente o documento apresentado.");
    return r;
}

TConferenciaRestauracaoNFCe::TConferenciaRestauracaoNFCe(TConexao& conexao, TContextoConferenciaRestauracao contexto)
    : FConexao(conexao), FContexto(std::move(contexto)) {}

QList<int> TConferenciaRestauracaoNFCe::Terminais() {
    return ListarTerminaisConferencia(FConexao, FContexto.TerminalAtivo);
}

// The configured seed belongs to the active terminal alone. Others get 0, which cannot raise the
// reference above the numbers found in the base.
QString TConferenciaRestauracaoNFCe::Consultar(int terminal) {
    return DescreverNumeracaoLocal(FConexao, FContexto.CNPJ, FContexto.Ambiente, terminal,
                                   terminal == FContexto.TerminalAtivo ? FContexto.SementeAtiva : 0);
}

TComparacaoAcervoNFCe TConferenciaRestauracaoNFCe::Comparar(int terminal, const QString& arquivo) {
    return ConferirXMLAcervoNFCe(FConexao, FContexto.TerminalAtivo, terminal, FContexto.Ambiente, FContexto.CNPJ,
                                 LerXMLAutorizadoExterno(arquivo), FContexto.LerIdentidade);
}

// A missing authorisation function counts as a refusal, just like an id of 0 or less: the result
// is false and nothing is logged.
bool TConferenciaRestauracaoNFCe::RegistrarConclusao(int terminal, const QString& texto) {
    const int supervisor = FContexto.AutorizarSupervisor ? FContexto.AutorizarSupervisor() : 0;
    if (supervisor <= 0)
        return false;
    // The free text is filled in last, so a "%1" typed in it stays as written. The terminal
    // appears twice because it is also the series.
    const QString linha = QStringLiteral("Supervisor %1, CNPJ %2, terminal %3, serie %4, ambiente %5. %6")
                              .arg(supervisor)
                              .arg(FContexto.CNPJ)
                              .arg(terminal)
                              .arg(terminal)
                              .arg(FContexto.Ambiente)
                              .arg(texto);
    const QString categoria = QStringLiteral("NFCe pos-restauracao");
    // A recorder in the context replaces the general log, so the line goes to one of the two and
    // not to both.
    if (FContexto.RegistrarLog)
        FContexto.RegistrarLog(linha, categoria);
    else
        Infraestrutura::RegistrarLogPDV(linha, categoria);
    return true;
}

} // namespace Kestro::PDV::Fiscal
