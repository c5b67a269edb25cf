// The reconciliation panel over N requests: M of them from sales the SEFAZ
// simulator authorised, each registered through the panel's own send and
// every second one cancelled by a registered 110751; the rest copies of
// those with identities of their own (request, attempts, cancellation, a new
// access key) and every stored hash made again over the copied documents, so
// that each one verifies as its model does. Timed on the main thread, wall
// time and the process's CPU time (steadier on a shared machine): the store's
// listing (every row re-verified through its hashes) and the painted list of
// the panel window, each by the road before (one statement per row and
// loader, replayed here over the journals' public loaders and the listing
// query of then) and the current one (the rows' evidence read in a few passes
// of the whole context) in interleaved rounds, both lists compared field by
// field. "--pedidos=N" sets N (1000), "--modelos=M" M (40).
#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "econf/EConfJSON.h"
#include "econf/MontadorEConf.h"
#include "econf/PainelEConfFireDAC.h"
#include "econf/TransacaoEConf.h"
#include "econf/cancellation/JournalCancelamentoEConf.h"
#include "econf/journal/ConsultaEConfFireDAC.h"
#include "econf/journal/EConfFireDAC.h"
#include "econf/telas/TelaPainelEConf.h"
#include "econf/tests/CamposPainelEConf.h"
#include "econf/tests/FixtureEConf.h"
#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/CodigosUF.h"

namespace {

// main replaces both from the command line before the tests run and keeps each at 1 or more.
int GPedidos = 1000, GModelos = 40;
bool GSoAgora = false; // "--so-agora": the current road alone (for a profiler)
constexpr int Rodadas = 5;

// The process's CPU time so far, in ms.
double CPUms() {
    // This clock adds up the CPU time of all threads of the process, so work the current road does
    // on the listing's thread is counted too.
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Sorts its own copy, so the caller's rounds keep the order they were measured in for
// TextoRodadas. Takes the element at size / 2: 9, 7, 30, 8, 12 sorts to 7, 8, 9, 12, 30 and gives
// 9. The list must not be empty.
double Mediana(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QString TextoRodadas(const QList<double>& v) {
    QStringList t;
    for (double x : v)
        t << QString::number(x, 'f', 0);
    return t.join(QStringLiteral(", "));
}

} // namespace

namespace Kestro::PDV::Fiscal {
namespace {

using BancoDados::TRegistro;
using BancoDados::TTransacao;

QString NovoID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// The key of a copy: the model's with another number and its check digit.
QString ChaveDaCopia(const QString& chave, int numero) {
    // Keeps the 25 characters before the number and the 9 after it, 43 in all with the nine digits
    // between them. A shorter number is padded with zeros on the left, as the positions after it
    // must not shift.
    QString c = chave.left(25) + QStringLiteral("%1").arg(numero, 9, 10, QChar(u'0')) + chave.mid(34, 9);
    int dv = 0;
    // Worked out over the 43 characters with the new number already in them, then appended as the
    // 44th; the model's own digit was left behind by the mid above.
    NFe::CalcularDigitoChave(c, dv);
    return c + QString::number(dv);
}

// Copies the rows of a table the filter picks (named parameter :M), each
// text with the replacements made, then `ajustar` making its hashes again.
void CopiarLinhas(TTransacao& tx, const QString& tabela, const QString& filtro, const QString& modelo,
                  const QList<std::pair<QString, QString>>& trocas,
                  const std::function<void(QHash<QString, BancoDados::TValor>&)>& ajustar) {
    BancoDados::TResultado r =
        tx.Consultar(QStringLiteral("select * from ") + tabela + QStringLiteral(" where ") + filtro, {{"M", modelo}});
    // The rows are all fetched before the first insert, because the inserts go into the same table
    // the query reads.
    QList<TRegistro> linhas;
    while (r.Proximo())
        linhas << r.Registro();
    for (const TRegistro& l : linhas) {
        QHash<QString, BancoDados::TValor> v;
        const QStringList nomes = l.NomesColunas();
        for (const QString& n : nomes) {
            BancoDados::TValor valor = l.Valor(n);
            if (valor.Tipo() == BancoDados::TTipoValor::Texto) {
                // The search covers the whole text, so an ID or access key inside a stored JSON or
                // XML document changes together with the columns that repeat it; the loaders
                // compare the two.
                QString t = valor.ComoTexto();
                for (const auto& [de, para] : trocas)
                    t.replace(de, para);
                valor = BancoDados::TValor(t);
            }
            v.insert(n, valor);
        }
        // Runs after the replacements, so a hash made here covers the copied document and not the
        // model's.
        ajustar(v);
        QStringList marcas;
        // One marker per column by position, P0, P1 and so on; the QHash has no order of its own,
        // so the values are bound by looking each name up again.
        for (int i = 0; i < nomes.size(); ++i)
            marcas << QStringLiteral(":P%1").arg(i);
        BancoDados::TComando inserir =
            tx.Preparar(QStringLiteral("insert into ") + tabela + QStringLiteral(" (") + nomes.join(u',') +
                        QStringLiteral(") values (") + marcas.join(u',') + u')');
        for (int i = 0; i < nomes.size(); ++i)
            inserir.Definir(QStringLiteral("P%1").arg(i), v.value(nomes[i]));
        inserir.Executar();
    }
}

// Null reads as an empty string, so an attempt with an answer but no error text, or the reverse,
// can still be handed to the evidence hash.
QString Texto(const QHash<QString, BancoDados::TValor>& v, const char* coluna) {
    const BancoDados::TValor& x = v.value(QString::fromLatin1(coluna));
    return x.Nulo() ? QString() : x.ComoTexto();
}

// One copy of the model request `modelo` (its cancellation too, when it has one).
void CopiarPedido(TTransacao& tx, const QString& modelo, int numero) {
    // First column of the first row, or an empty string when the model has no such row, as with an
    // uncancelled one.
    const auto id = [&](const QString& sql) {
        const auto l = tx.ConsultarRegistro(sql, {{"M", modelo}});
        return l ? l->Texto(0) : QString();
    };
    const QString chave = id(QStringLiteral("select CHAVE from TB_PDV_ECONF_PEDIDO where ID = :M"));
    const QString tentativa = id(QStringLiteral("select ID from TB_PDV_ECONF_TENTATIVA where ID_PEDIDO = :M"));
    const QString cancelamento = id(QStringLiteral("select ID from TB_PDV_ECONF_CANCELAMENTO where ID_PEDIDO = :M"));
    const QString tentativaCancelamento = id(QStringLiteral(
        "select t.ID from TB_PDV_ECONF_CAN_TENTATIVA t join TB_PDV_ECONF_CANCELAMENTO c on c.ID = t.ID_CANCELAMENTO "
        "where c.ID_PEDIDO = :M"));
    // One list serves all the tables copied below, which keeps the foreign keys and documents of a
    // copy pointing at each other. IDs the model lacks are left out: replacing an empty search
    // text would insert the new ID around every character.
    QList<std::pair<QString, QString>> trocas = {{modelo, NovoID()}, {chave, ChaveDaCopia(chave, numero)}};
    for (const QString& outro : {tentativa, cancelamento, tentativaCancelamento})
        if (!outro.isEmpty()) trocas.append({outro, NovoID()});
    // Each hash is made where its document is copied and reused by the tables that quote it, so
    // the order below matters: XML, attempt, result, then the same for the cancellation. A table
    // copied too early would store an empty hash.
    QString hashXML, hashRetorno, hashXMLCancelamento, hashRetornoCancelamento;
    CopiarLinhas(tx, QStringLiteral("TB_PDV_ECONF_PEDIDO"), QStringLiteral("ID = :M"), modelo, trocas, [](auto& v) {
        const QString dados = Texto(v, "DADOS_PEDIDO");
        v["HASH_PEDIDO"] = HashTextoEConf(dados);
        v["HASH_SOLICITACAO"] = HashSolicitacaoEConf(PedidoEConfDeJSON(dados));
    });
    CopiarLinhas(tx, QStringLiteral("TB_PDV_ECONF_PAGAMENTO"), QStringLiteral("ID_PEDIDO = :M"), modelo, trocas,
                 [](auto&) {});
    CopiarLinhas(tx, QStringLiteral("TB_PDV_ECONF_XML"), QStringLiteral("ID_PEDIDO = :M"), modelo, trocas,
                 [&](auto& v) { v["HASH_XML"] = hashXML = HashTextoEConf(Texto(v, "XML_ASSINADO")); });
    CopiarLinhas(
        tx, QStringLiteral("TB_PDV_ECONF_TENTATIVA"), QStringLiteral("ID_PEDIDO = :M"), modelo, trocas, [&](auto& v) {
            v["HASH_XML"] = hashXML;
            // An attempt without a stored answer keeps its null hash; otherwise answer and error
            // text are hashed together and the value is kept for the result row.
            if (!v.value("HASH_RETORNO").Nulo())
                v["HASH_RETORNO"] = hashRetorno = HashEvidenciaEConf(Texto(v, "XML_RETORNO"), Texto(v, "ERRO"));
        });
    CopiarLinhas(tx, QStringLiteral("TB_PDV_ECONF_RESULTADO"),
                 QStringLiteral("ID_TENTATIVA in (select ID from TB_PDV_ECONF_TENTATIVA where ID_PEDIDO = :M)"), modelo,
                 trocas, [&](auto& v) {
                     v["HASH_RETORNO"] = hashRetorno;
                     v["HASH_RESULTADO"] = HashTextoEConf(Texto(v, "DADOS_RESULTADO"));
                 });
    // Models that were not cancelled end here, with the five tables of the registration copied.
    if (cancelamento.isEmpty()) return;
    CopiarLinhas(tx, QStringLiteral("TB_PDV_ECONF_CANCELAMENTO"), QStringLiteral("ID_PEDIDO = :M"), modelo, trocas,
                 [&](auto& v) {
                     // LerCancelamentoConferido makes these hashes again when it reads the row.
                     // HASH_XML_ORIGEM has to be that of the original's attempt, so it comes from
                     // the registration copied above and not from the cancellation's own XML.
                     const QString dados = Texto(v, "DADOS_PEDIDO");
                     v["HASH_PEDIDO"] = HashTextoEConf(dados);
                     v["HASH_SOLICITACAO"] = HashSolicitacaoCancelamentoEConf(CancelamentoEConfDeJSON(dados));
                     v["HASH_RESULTADO"] = HashTextoEConf(Texto(v, "DADOS_RESULTADO"));
                     v["HASH_XML_ORIGEM"] = hashXML;
                 });
    // The tables below do not carry the request's ID, so their filters go through this sub-select;
    // it keeps finding the model's cancellation alone, as the copies have another ID_PEDIDO.
    const QString doCancelamento = QStringLiteral("(select ID from TB_PDV_ECONF_CANCELAMENTO where ID_PEDIDO = :M)");
    CopiarLinhas(tx, QStringLiteral("TB_PDV_ECONF_CAN_XML"), QStringLiteral("ID_CANCELAMENTO in ") + doCancelamento,
                 modelo, trocas,
                 [&](auto& v) { v["HASH_XML"] = hashXMLCancelamento = HashTextoEConf(Texto(v, "XML_ASSINADO")); });
    CopiarLinhas(tx, QStringLiteral("TB_PDV_ECONF_CAN_TENTATIVA"),
                 QStringLiteral("ID_CANCELAMENTO in ") + doCancelamento, modelo, trocas, [&](auto& v) {
                     v["HASH_XML"] = hashXMLCancelamento;
                     if (!v.value("HASH_RETORNO").Nulo())
                         v["HASH_RETORNO"] = hashRetornoCancelamento =
                             HashEvidenciaEConf(Texto(v, "XML_RETORNO"), Texto(v, "ERRO"));
                 });
    CopiarLinhas(tx, QStringLiteral("TB_PDV_ECONF_CAN_RESULTADO"),
                 QStringLiteral("ID_TENTATIVA in (select ID from TB_PDV_ECONF_CAN_TENTATIVA where ID_CANCELAMENTO "
                                "in ") +
                     doCancelamento + u')',
                 modelo, trocas, [&](auto& v) {
                     v["HASH_RETORNO"] = hashRetornoCancelamento;
                     v["HASH_RESULTADO"] = HashTextoEConf(Texto(v, "DADOS_RESULTADO"));
                 });
}

// The listing as it was: one query of the requests with their operations'
// rows counted in 14 correlated sub-selects, then each row's evidence through
// the journals' loaders, statement by statement.
QList<TResumoPainelEConf> ListarComoAntes(const std::shared_ptr<BancoDados::TConexao>& conexao,
                                          const TContextoOperacaoEConf& contexto) {
    // Counts stand beside a max over the same rows, and the max serves as the ID only when the
    // count is 1. Queries already CLASSIFICADA are left out, so what shows up is a query still
    // open. The access key begins with the state's two-digit code, 35 for SP, hence the prefix
    // filter.
    static const char sql[] =
        "select p.ID, p.ESTADO, "
        "(select count(*) from TB_PDV_ECONF_TENTATIVA t where t.ID_PEDIDO = p.ID) as N_T, "
        "(select max(t.ID) from TB_PDV_ECONF_TENTATIVA t where t.ID_PEDIDO = p.ID) as T, "
        "(select count(*) from TB_PDV_ECONF_RESULTADO r join TB_PDV_ECONF_TENTATIVA t on t.ID = r.ID_TENTATIVA "
        "where t.ID_PEDIDO = p.ID) as N_R, "
        "(select count(*) from TB_PDV_ECONF_CONSULTA q where q.ID_PEDIDO = p.ID and q.ESTADO <> 'CLASSIFICADA') as "
        "N_Q, "
        "(select max(q.ID) from TB_PDV_ECONF_CONSULTA q where q.ID_PEDIDO = p.ID and q.ESTADO <> 'CLASSIFICADA') as Q, "
        "(select count(*) from TB_PDV_ECONF_CANCELAMENTO c where c.ID_PEDIDO = p.ID) as N_C, "
        "(select max(c.ID) from TB_PDV_ECONF_CANCELAMENTO c where c.ID_PEDIDO = p.ID) as C, "
        "(select max(c.ESTADO) from TB_PDV_ECONF_CANCELAMENTO c where c.ID_PEDIDO = p.ID) as CE, "
        "(select count(*) from TB_PDV_ECONF_CAN_TENTATIVA ct join TB_PDV_ECONF_CANCELAMENTO c on c.ID = "
        "ct.ID_CANCELAMENTO where c.ID_PEDIDO = p.ID) as N_CT, "
        "(select max(ct.ID) from TB_PDV_ECONF_CAN_TENTATIVA ct join TB_PDV_ECONF_CANCELAMENTO c on c.ID = "
        "ct.ID_CANCELAMENTO where c.ID_PEDIDO = p.ID) as CT, "
        "(select count(*) from TB_PDV_ECONF_CAN_RESULTADO cr join TB_PDV_ECONF_CAN_TENTATIVA ct on ct.ID = "
        "cr.ID_TENTATIVA join TB_PDV_ECONF_CANCELAMENTO c on c.ID = ct.ID_CANCELAMENTO where c.ID_PEDIDO = p.ID) as "
        "N_CR, "
        "(select count(*) from TB_PDV_ECONF_CAN_CONSULTA cq join TB_PDV_ECONF_CANCELAMENTO c on c.ID = "
        "cq.ID_CANCELAMENTO where c.ID_PEDIDO = p.ID and cq.ESTADO <> 'CLASSIFICADA') as N_CQ, "
        "(select max(cq.ID) from TB_PDV_ECONF_CAN_CONSULTA cq join TB_PDV_ECONF_CANCELAMENTO c on c.ID = "
        "cq.ID_CANCELAMENTO where c.ID_PEDIDO = p.ID and cq.ESTADO <> 'CLASSIFICADA') as CQ, "
        "(select max(cq.ESTADO) from TB_PDV_ECONF_CAN_CONSULTA cq join TB_PDV_ECONF_CANCELAMENTO c on c.ID = "
        "cq.ID_CANCELAMENTO where c.ID_PEDIDO = p.ID and cq.ESTADO <> 'CLASSIFICADA') as CQE "
        "from TB_PDV_ECONF_PEDIDO p where p.CNPJ = :C and p.AMBIENTE = :A and p.TERMINAL = :T and p.CHAVE starting "
        "with :U order by p.DATA_EVENTO desc, p.ID";
    // No row gives an empty ID, one row gives its ID, and two or more raise, since the max would
    // otherwise pick one of them and hide the ambiguity.
    const auto unico = [](const TRegistro& l, const char* n, const char* id) {
        if (l.Inteiro(n) > 1)
            throw Infraestrutura::EDatabaseError(
                QStringLiteral("Mais de um registro para a mesma operacao EConf; exige analise"));
        return l.Inteiro(n) == 1 ? l.Texto(id) : QString();
    };
    QList<TResumoPainelEConf> linhas;
    // One read-only snapshot spans the query and all the loaders, so the counts and the evidence
    // read later describe the same state of the database.
    ExecutarTransacaoEConf(conexao.get(), false, [&](TTransacao& tx) {
        tx.ManterComandosPreparados();
        const TLeituraUnicaPedidosEConf leitura(tx);
        QList<TRegistro> lidas;
        BancoDados::TResultado r = tx.Consultar(
            QString::fromLatin1(sql), {{"C", contexto.CNPJ},
                                       {"A", contexto.Ambiente},
                                       {"T", contexto.Terminal},
                                       {"U", QStringLiteral("%1").arg(NFe::UFtoCUF(contexto.UF), 2, 10, QChar(u'0'))}});
        while (r.Proximo())
            lidas << r.Registro();
        for (const TRegistro& x : lidas) {
            TResumoPainelEConf s;
            s.ID = x.Texto("ID");
            // A failure belongs to its row: the catch below turns it into a diagnosis and the loop
            // goes on, so one damaged request does not hide the others.
            try {
                auto original = std::make_shared<TValidadorPedidoEConf>();
                TRegistroEConfFireDAC registro(conexao, original);
                TJournalCancelamentoEConf journal(conexao, original,
                                                  std::make_shared<TValidadorPedidoCancelamentoEConf>());
                TRegistroConsultaEConfFireDAC consultas(conexao, original);
                const TPedidoEConf p = registro.CarregarNaTransacao(tx, s.ID);
                contexto.Conferir(p);
                s.IDDocumento = p.IDDocumento;
                s.Chave = p.Chave;
                s.DataEvento = p.DataEvento;
                s.Estado = x.Texto("ESTADO");
                s.IDTentativa = unico(x, "N_T", "T");
                if (!s.IDTentativa.isEmpty()) {
                    const TSituacaoEConf t = registro.CarregarSituacaoNaTransacao(tx, s.IDTentativa);
                    s.Estado = t.Estado;
                    // A protocol is filled in for the two registered outcomes; any other leaves it
                    // empty.
                    if (t.Retorno.Tipo == TTipoRetornoEConf::reRegistradoVinculado ||
                        t.Retorno.Tipo == TTipoRetornoEConf::reRegistradoSemVinculo)
                        s.Protocolo = t.Retorno.Protocolo;
                    // An answer that was captured but has no result row still waits to be
                    // classified.
                    s.RespostaEnvioPendente = t.Tentativa.Estado == u"CAPTURADA" && x.Inteiro("N_R") == 0;
                } else if (s.Estado != QLatin1String(EstadoEConfReservado) &&
                           s.Estado != QLatin1String(EstadoEConfPreparado)) {
                    // Without an attempt the request can at most be prepared; any later state
                    // claims a send that left no trace, so the row is reported as damaged.
                    throw Infraestrutura::EDatabaseError(
                        QStringLiteral("EConf possui estado de envio sem tentativa preservada"));
                }
                s.IDConsulta = unico(x, "N_Q", "Q");
                if (!s.IDConsulta.isEmpty()) s.EstadoConsulta = consultas.CarregarNaTransacao(tx, s.IDConsulta).Estado;
                s.IDCancelamento = unico(x, "N_C", "C");
                if (!s.IDCancelamento.isEmpty()) {
                    // No lock is taken in this snapshot; CarregarXMLNaTransacao locks the rows
                    // only inside a writing transaction.
                    const TXMLPreparadoCancelamentoEConf c =
                        journal.Reserva().CarregarXMLNaTransacao(tx, s.IDCancelamento);
                    contexto.Conferir(c.Pedido);
                    if (c.Pedido.IDPedidoEConf != s.ID)
                        throw Infraestrutura::EDatabaseError(
                            QStringLiteral("Cancelamento diverge do pedido selecionado"));
                    // The max is the state itself here, as unico has just made sure there is a
                    // single cancellation; the situation of an attempt replaces it below.
                    s.EstadoCancelamento = x.Texto("CE");
                    s.IDTentativaCancelamento = unico(x, "N_CT", "CT");
                    if (!s.IDTentativaCancelamento.isEmpty()) {
                        const TSituacaoCancelamentoEConf t =
                            journal.CarregarSituacaoNaTransacao(tx, s.IDTentativaCancelamento);
                        s.EstadoCancelamento = t.Estado;
                        if (t.Retorno.Tipo == TTipoRetornoEConf::reRegistradoVinculado ||
                            t.Retorno.Tipo == TTipoRetornoEConf::reRegistradoSemVinculo)
                            s.ProtocoloCancelamento = t.Retorno.Protocolo;
                        s.RespostaCancelamentoPendente = t.Tentativa.Estado == u"CAPTURADA" && x.Inteiro("N_CR") == 0;
                    }
                    // This query's state is taken from the listing row, while the registration's
                    // query is loaded through its journal.
                    s.IDConsultaCancelamento = unico(x, "N_CQ", "CQ");
                    if (!s.IDConsultaCancelamento.isEmpty()) s.EstadoConsultaCancelamento = x.Texto("CQE");
                }
                // Set after the last load, so a row counts as verified only when none of the
                // checks above raised.
                s.Integro = true;
                s.Diagnostico = QStringLiteral("EConf: ") + s.Estado;
                if (!s.EstadoConsulta.isEmpty()) s.Diagnostico += QStringLiteral("; consulta: ") + s.EstadoConsulta;
                if (!s.IDCancelamento.isEmpty())
                    s.Diagnostico += QStringLiteral("; cancelamento: ") + s.EstadoCancelamento;
                if (!s.EstadoConsultaCancelamento.isEmpty())
                    s.Diagnostico += QStringLiteral("; consulta do cancelamento: ") + s.EstadoConsultaCancelamento;
            } catch (const std::exception& e) {
                // Drops the fields filled in before the failure, so nothing half checked is shown;
                // the ID is set again to keep the request recognisable.
                s = {};
                s.ID = x.Texto("ID");
                s.Diagnostico = MensagemExcecao(e);
            }
            linhas.append(s);
        }
    });
    return linhas;
}

class BenchPainelEConf : public Teste::FixtureEConf {
protected:
    TOperacoesEnvioPainelEConf Envio() {
        return TOperacoesEnvioPainelEConf(FConexao, {}, {}, QStringLiteral("Kestro 1.0"), &FNFe, FContexto);
    }
};

TEST_F(BenchPainelEConf, ListagemEListaPintada) {
    QElapsedTimer preparo;
    preparo.start();
    // With 10 requests and 40 models asked for, 10 models are sent and the copy loop does not run.
    const int modelos = std::min(GModelos, GPedidos);
    QStringList ids;
    for (int i = 0; i < modelos; ++i) {
        if (i > 0) Vender(QStringLiteral("VB%1").arg(i), QStringLiteral("B%1-").arg(i));
        // A fatal assertion inside Vender returns from Vender only, so the test has to look for it
        // and stop itself.
        if (HasFatalFailure()) return;
        const TPedidoEConf p = Registro().Solicitar(Pedido());
        ASSERT_TRUE(Envio().Enviar(p.ID, false).startsWith(QStringLiteral("Registro confirmado e vinculado.")));
        // Models 0, 2, 4 and so on are cancelled; the count of cancelled requests further down
        // relies on this same parity.
        if (i % 2 == 0) {
            ASSERT_TRUE(Envio().Enviar(p.ID, true).startsWith(QStringLiteral("Registro confirmado e vinculado.")));
        }
        ids << p.ID;
    }
    const double segundosModelos = preparo.elapsed() / 1000.0;
    {
        BancoDados::TTransacao tx = FConexao->IniciarTransacao();
        for (int k = modelos; k < GPedidos; ++k) {
            // Models are taken in turn and each copy has a number of its own: with 40 models, k =
            // 45 copies model 5 under the number 700000045.
            CopiarPedido(tx, ids[k % modelos], 700000000 + k);
            if ((k + 1) % 2000 == 0) {
                std::printf("copiados %d de %d\n", k + 1 - modelos, GPedidos - modelos);
                std::fflush(stdout);
            }
        }
        tx.Confirmar();
    }
    const double segundosPreparo = preparo.elapsed() / 1000.0;
    int canceladas = 0;
    // Counts the requests whose model was cancelled. For 1000 requests over 40 models that is 500;
    // for 10 over 3 it is 7, as k mod 3 is even for k = 0, 2, 3, 5, 6, 8 and 9.
    for (int k = 0; k < GPedidos; ++k)
        if ((k % modelos) % 2 == 0) ++canceladas;

    TPainelEConfFireDAC painel(FConexao, FContexto);
    const auto listar = [&](bool antes) { return antes ? ListarComoAntes(FConexao, FContexto) : painel.Listar(); };
    QList<double> listagem[2], cpuListagem[2];
    for (int r = 0; r < Rodadas; ++r) {
        QStringList resumos[2];
        // Index 0 is the road before and index 1 the current one. Both run within each round, so a
        // slow moment of the machine weighs on both; with "--so-agora" the lists of index 0 stay
        // empty.
        for (int k = GSoAgora ? 1 : 0; k < 2; ++k) {
            QElapsedTimer t;
            t.start();
            const double cpu = CPUms();
            const QList<TResumoPainelEConf> linhas = listar(k == 0);
            // Both clocks are read before the checks, whose cost therefore stays out of the
            // timings.
            listagem[k].append(t.nsecsElapsed() / 1e6);
            cpuListagem[k].append(CPUms() - cpu);
            ASSERT_EQ(linhas.size(), GPedidos);
            int registradas = 0;
            for (const TResumoPainelEConf& l : linhas) {
                // Every row has to verify, otherwise a road that gives up early on damaged rows
                // would look fast.
                ASSERT_TRUE(l.Integro) << l.Diagnostico.toStdString();
                ASSERT_EQ(l.Estado.toStdString(), "REGISTRADO");
                if (l.EstadoCancelamento == QStringLiteral("REGISTRADO")) ++registradas;
                resumos[k] << Teste::CamposPainelEConf(l);
            }
            ASSERT_EQ(registradas, canceladas);
        }
        if (!GSoAgora) {
            // Order counts in this comparison, so the same rows sorted otherwise fail too.
            ASSERT_EQ(resumos[0], resumos[1]) << "the two roads list the same rows";
        }
    }

    // The window as the operator gets it (as Exibir does: listed and filled,
    // then shown) and painted; the current road as the program opens it, its
    // rows re-verified on the listing's thread after the painting (the time
    // until the last one is told too).
    QList<double> pintura[2], cpuPintura[2], conferida;
    for (int r = 0; r < Rodadas; ++r)
        for (int k = GSoAgora ? 1 : 0; k < 2; ++k) {
            // A fresh window for each measurement, so nothing listed in the round before is
            // reused. The callbacks for the operations return empty texts, since the bench starts
            // none of them.
            TFrmPainelEConf tela(
                nullptr, [&, k] { return listar(k == 0); }, [](const QString&, bool) { return QString(); }, {},
                [](const QString&, bool) { return QString(); });
            tela.DefinirContexto(FContexto);
            if (k == 1) tela.DefinirListagem([&painel] { return painel.AbrirListagem(); });
            tela.resize(1024, 700);
            QElapsedTimer t;
            // The clock starts once the window is built and sized, so it covers listing, filling
            // and painting. repaint draws at once, and the event pass after it handles what
            // showing the window has queued.
            t.start();
            const double cpu = CPUms();
            tela.Atualizar();
            tela.show();
            tela.repaint();
            QApplication::processEvents();
            pintura[k].append(t.nsecsElapsed() / 1e6);
            cpuPintura[k].append(CPUms() - cpu);
            ASSERT_EQ(tela.EventosConciliacao->topLevelItemCount(), GPedidos);
            if (k == 1) {
                // Keeps the event queue running until the window reports its rows as verified, at
                // most 5 ms per pass. The time is taken from the same start as the painting and so
                // includes it.
                while (!tela.Conferida())
                    QApplication::processEvents(QEventLoop::AllEvents, 5);
                conferida.append(t.nsecsElapsed() / 1e6);
                for (int i = 0; i < GPedidos; ++i)
                    ASSERT_EQ(tela.EventosConciliacao->topLevelItem(i)->text(4).toStdString(), "Conferido");
            }
        }

    // ru_maxrss is in KB on Linux, hence the division by 1024 for MB. It is the peak of the whole
    // process, preparation and both roads included.
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    std::printf("pedidos %d (canceladas %d): %d pela SEFAZ simulada em %.1f s, os demais copiados; preparo %.1f s\n",
                GPedidos, canceladas, modelos, segundosModelos, segundosPreparo);
    std::printf("agora: lista pintada com as linhas em conferencia; todas conferidas em mediana %.1f ms (rodadas: "
                "%s)\n",
                Mediana(conferida), qPrintable(TextoRodadas(conferida)));
    // Starts at 1 with "--so-agora", for Mediana cannot take the empty lists of index 0.
    for (int k = GSoAgora ? 1 : 0; k < 2; ++k) {
        const char* rotulo = k == 0 ? "antes" : "agora";
        std::printf("%s: rodadas Listar (ms): %s; lista pintada (ms): %s\n", rotulo,
                    qPrintable(TextoRodadas(listagem[k])), qPrintable(TextoRodadas(pintura[k])));
        std::printf("%s: Listar (cada linha reconferida) mediana %.1f ms (%.3f ms por linha, CPU %.1f ms); lista "
                    "pintada mediana %.1f ms (%.3f ms por linha, CPU %.1f ms)\n",
                    rotulo, Mediana(listagem[k]), Mediana(listagem[k]) / GPedidos, Mediana(cpuListagem[k]),
                    Mediana(pintura[k]), Mediana(pintura[k]) / GPedidos, Mediana(cpuPintura[k]));
    }
    std::printf("memoria maxima do processo: %.0f MB\n", uso.ru_maxrss / 1024.0);
}

} // namespace
} // namespace Kestro::PDV::Fiscal

int main(int argc, char** argv) {
    // Has to be set before QApplication is built, which picks its platform then. A platform
    // already named in the environment is kept, so the window can also be shown on a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        // Both option names are 10 characters long with their equals sign. A text that is not a
        // number converts to 0 and is raised to 1, so the later divisions and the modulo never
        // meet a zero.
        if (a.startsWith(QStringLiteral("--pedidos="))) GPedidos = std::max(1, a.mid(10).toInt());
        if (a.startsWith(QStringLiteral("--modelos="))) GModelos = std::max(1, a.mid(10).toInt());
        if (a == QStringLiteral("--so-agora")) GSoAgora = true;
    }
    return RUN_ALL_TESTS();
}
