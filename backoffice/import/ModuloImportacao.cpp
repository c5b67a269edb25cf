/*
 * Runs a master-data load from the back office into the terminal's local database, and reads
 * single product images on demand. AtualizarTudo captures the connection parameters, builds a
 * TCarga and hands closures to the routines that frame the load: products and customers are
 * fetched first, then AplicarCadastros runs the table steps inside one local transaction. The
 * steps share the reading transaction, the writing transaction and the module's stopwatch and log.
 * Orders are loaded after the commit, and the result of the verification is recorded at the end. A
 * detached module works from copied parameters, so a worker thread can run it.
 */
#include "backoffice/import/ModuloImportacao.h"

#include <vector>

#include "backoffice/PedidosRetaguarda.h"
#include "backoffice/StatusRetaguarda.h"
#include "backoffice/import/CargaCadastros.h"
#include "backoffice/import/CargaRTC.h"
#include "backoffice/import/ConversaoCadastro.h"
#include "foundation/config/Embaralhador.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/core/SenhaArmazenada.h"
#include "foundation/database/Transacao.h"
#include "foundation/startup/ConexaoLocal.h"
#include "foundation/tablecontrol/ControleInclusaoExclusao.h"
#include "sale/ValidacaoEAN.h"

namespace Kestro::PDV::IntegracaoRetaguarda {

using BancoDados::TComando;
using BancoDados::TConexao;
using BancoDados::TParametrosConexao;
using BancoDados::TRegistro;
using BancoDados::TResultado;
using BancoDados::TTransacao;
using BancoDados::TValor;

namespace {

// Brings the whole result into memory, so the query is finished before the rows are used for
// writing.
std::vector<TRegistro> Linhas(TTransacao& tx, const QString& sql) {
    std::vector<TRegistro> linhas;
    TResultado r = tx.Consultar(sql);
    while (r.Proximo())
        linhas.push_back(r.Registro());
    return linhas;
}

QString Aparado(const TRegistro& r, const char* coluna) { return r.Texto(coluna).trimmed(); }

// The stored form of a password received from the back office; none usable
// when there is nothing to store.
QString SenhaArmazenada(const QString& senha) {
    return senha.isEmpty() ? FormaArmazenadaSemSenha() : FormaArmazenadaSenha(senha);
}

// Strict where a converter with a default would hide bad data: " 5 " gives 5, while an empty text
// or "2.0" raises EConvertError. The message quotes the text as received, blanks included.
int32_t InteiroDeTexto(const QString& texto) {
    bool ok = false;
    const int32_t n = texto.trimmed().toInt(&ok);
    if (!ok) throw EConvertError(QStringLiteral("'%1' nao e um valor inteiro valido").arg(texto));
    return n;
}

const QString SqlProdutos = QStringLiteral("SELECT * FROM VW_PRODUTO_CARGA_FULL where PROD_VLRVENDA > 0");
const QString SqlClientes = QStringLiteral("SELECT * FROM VW_CLIENTE_CARGA_FULL");
// A tail for queries that already join the product table. It begins with a blank and opens the
// where clause, so further conditions must be added with "and".
const QString CondicaoProdutoVendido = QStringLiteral(" where PROD_CONSUMO = 'N' and PROD_VLRUNITARIO > 0.01");

} // namespace

// Formats a duration as [days.]hh:mm:ss[.fffffff], leaving out the days and the fraction when they
// are zero. For example, 1,500,000,000 ns is 15,000,000 units of 100 ns, hence 1 second and a
// fraction of 5,000,000: "00:00:01.5000000". A duration of 90,061 seconds gives "1.01:01:01".
QString FormatarDuracaoEtapa(qint64 ns) {
    const qint64 decimos = ns / 100; // ten-millionths of a second
    const qint64 segundos = decimos / 10000000, fracao = decimos % 10000000;
    const qint64 dias = segundos / 86400;
    // Hours are taken modulo 24 because whole days are put in front separately. Minutes and
    // seconds are reduced in the same way, and each is padded to two digits.
    QString texto = QStringLiteral("%1:%2:%3")
                        .arg((segundos / 3600) % 24, 2, 10, QLatin1Char('0'))
                        .arg((segundos / 60) % 60, 2, 10, QLatin1Char('0'))
                        .arg(segundos % 60, 2, 10, QLatin1Char('0'));
    if (dias > 0) texto = QString::number(dias) + u'.' + texto;
    // Padding to seven digits keeps the fraction's place value: 50,000 units are 0.005 s and must
    // appear as ".0050000", not ".50000".
    if (fracao != 0) texto += u'.' + QStringLiteral("%1").arg(fracao, 7, 10, QLatin1Char('0'));
    return texto;
}

// One load: both connections, the back office's reading transaction and the
// local one, the products and customers fetched before anything is written.
struct TDtmAutomacaoImportar::TCarga {
    // A reference, not ownership: the module must outlive the load. This holds because
    // AtualizarTudo keeps the TCarga as a local variable.
    TDtmAutomacaoImportar& M;
    // The connections are declared before the transactions. Members are destroyed in reverse
    // order, so the transactions go first, while their connections still exist.
    TConexao Local, Remoto;
    TTransacao Leitura, Tx;
    std::vector<TRegistro> Produtos, Clientes;

    // Only hands over the parameters; AtualizarTudo opens the connections, each at its own moment.
    // The transactions stay inactive until the load's closures start them.
    TCarga(TDtmAutomacaoImportar& m, const TParametrosConexao& local, const TParametrosConexao& remoto)
        : M(m), Local(local), Remoto(remoto) {}

    // A crash point per table step ("importacao.<table>").
    static void Passo(const char* nome) { PontoFalha(nome); }

    // The common frame of a logged step: opening line, the source fetched,
    // one prepared statement run per accepted row, the final line; an error
    // logs the step's line and passes on.
    void Etapa(const QString& abertura, const QString& final, const QString& metodo,
               const std::function<std::vector<TRegistro>()>& ler, const QString& sqlDestino,
               const std::function<bool(TComando&, const TRegistro&)>& preencher) {
        // The stopwatch restarts for the step, so the times in its log lines count from here and
        // not from the start of the load.
        M.IniciarCronometro();
        M.RegistrarEtapa(abertura, false);
        try {
            // The source is read inside the try, so a failing query is logged under the step's
            // name just like a failing insert.
            const std::vector<TRegistro> linhas = ler();
            // An empty source is not an error: the target table keeps its rows, nothing is
            // prepared and no final line is logged.
            if (linhas.empty()) return;
            // The statement is prepared once and run again for the following rows. A filler must
            // therefore set all the parameters on each call, and the fillers in this class do.
            TComando ins = Tx.Preparar(sqlDestino);
            int n = 0;
            for (const TRegistro& r : linhas) {
                // A filler returning false leaves its row out of both the table and the count.
                // Those in this class return true for the rows they receive, so the logged number
                // is the number of rows read.
                if (!preencher(ins, r)) continue;
                ins.Executar();
                ++n;
            }
            M.RegistrarEtapa(final.arg(n), true);
        } catch (const std::exception& e) {
            // The method name serves only this log text. The bare throw keeps the exception's
            // type, and passing it on is what makes the frame undo the local transaction.
            M.RegistrarEtapa(QStringLiteral("ERRO \"TdtmAtualizarDados.%1\": ").arg(metodo) + MensagemExcecao(e), true);
            throw;
        }
    }

    // Delays the query until Etapa calls it, inside its try. The text is copied into the closure,
    // while the reading transaction is reached through this load.
    std::function<std::vector<TRegistro>()> Fonte(const QString& sql) {
        return [this, sql] { return Linhas(Leitura, sql); };
    }

    // Only company 1 is read, and it is written to row 1, so running the load again updates the
    // same row. The profile, activity, SUFRAMA and credit programme values are constants of the
    // statement and overwrite what the row had.
    void AtualizarEmpresas() {
        Passo("importacao.empresa");
        Etapa(QStringLiteral("tb_empresa: Preenchendo dados da empresa..."),
              QStringLiteral("tb_empresa: Atualizados %1 registro(s)."), QStringLiteral("AtualizarEmpresas"),
              Fonte(QStringLiteral(
                  "select EMP_CNPJCPF, EMP_RAZAOSOCIAL, EMP_NOMEFANTASIA, EMP_INSCESTRG, EMP_INSCMUNICIPAL, "
                  "EMP_ENDERECO, EMP_NUMERO, EMP_COMPLEMENTO, EMP_BAIRRO, EMP_CIDADE, EMP_UF, EMP_CEP, "
                  "EMP_RESPONSAVEL, EMP_FONE, EMP_EMAIL, EMP_REGIMETRIBUTARIO from tbempresa where EMP_IDEMPRESA = 1")),
              QStringLiteral(
                  "update or insert into TB_EMPRESA (CNPJ, RAZAO_SOCIAL, NOME_FANTASIA, PERFIL_FISCAL, TIPO_ATIVIDADE, "
                  "INSCR_ESTADUAL, INSCR_MUNICIPAL, SUFRAMA, ENDERECO, NUMERO, COMPLEMENTO, BAIRRO, CIDADE, UF, CEP, "
                  "CONTATO, FONE, EMAIL, PROGRAMA_CREDITO_DF, CRT, ID_EMPRESA) values (:CNPJ, :RAZAO_SOCIAL, "
                  ":NOME_FANTASIA, 'A', '1', :INSCR_ESTADUAL, :INSCR_MUNICIPAL, '', :ENDERECO, :NUMERO, :COMPLEMENTO, "
                  ":BAIRRO, :CIDADE, :UF, :CEP, :CONTATO, :FONE, :EMAIL, 'N', :CRT, 1) matching (ID_EMPRESA)"),
              [](TComando& c, const TRegistro& r) {
                  // Taken as read.
                  const std::pair<const char*, const char*> campos[] = {{"CNPJ", "EMP_CNPJCPF"},
                                                                        {"RAZAO_SOCIAL", "EMP_RAZAOSOCIAL"},
                                                                        {"NOME_FANTASIA", "EMP_NOMEFANTASIA"},
                                                                        {"INSCR_ESTADUAL", "EMP_INSCESTRG"},
                                                                        {"INSCR_MUNICIPAL", "EMP_INSCMUNICIPAL"},
                                                                        {"ENDERECO", "EMP_ENDERECO"},
                                                                        {"NUMERO", "EMP_NUMERO"},
                                                                        {"COMPLEMENTO", "EMP_COMPLEMENTO"},
                                                                        {"BAIRRO", "EMP_BAIRRO"},
                                                                        {"CIDADE", "EMP_CIDADE"},
                                                                        {"UF", "EMP_UF"},
                                                                        {"CEP", "EMP_CEP"},
                                                                        {"CONTATO", "EMP_RESPONSAVEL"},
                                                                        {"FONE", "EMP_FONE"},
                                                                        {"EMAIL", "EMP_EMAIL"}};
                  // Pairs each parameter of the statement with its source column. A new plain
                  // column needs its entry here as well as in the select and in the insert.
                  for (const auto& [p, col] : campos)
                      c.Definir(QString::fromLatin1(p), r.Valor(col));
                  // The regime is the one company field that is translated: "S" becomes 1, "E" 2,
                  // "M" 4, and another or empty text 3.
                  c.Definir(QStringLiteral("CRT"), ConverterRegimeTributario(r.Texto("EMP_REGIMETRIBUTARIO")));
                  return true;
              });
    }

    void AtualizarParametrosVenda() {
        Passo("importacao.parametros_venda");
        const auto empresa = Leitura.ConsultarRegistro(QStringLiteral(
            "select EMP_VENDESEMESTOQUE, EMP_CONFIRMASUPERVISOR from TBEMPRESA where EMP_IDEMPRESA = 1"));
        // Unlike an empty source in Etapa, a missing company stops the whole load, since there
        // would be no sale flags to apply.
        if (!empresa) throw EInvalidOpException(QStringLiteral("Empresa principal ausente na retaguarda."));
        // Raises unless both flags are "S" or "N" after trimming, and does so before the update,
        // so an unusable value never reaches the parameters. This step writes no log line of its
        // own.
        const TParametrosVendaImportados p = CriarParametrosVendaImportados(empresa->Texto("EMP_VENDESEMESTOQUE"),
                                                                            empresa->Texto("EMP_CONFIRMASUPERVISOR"));
        Tx.Executar(QStringLiteral("update TB_ECF_PARAMETRO set VENDA_QTDE_ZERO = :V, CONFIRMA_SUPERVISOR = :C "
                                   "where ID_PARAMETRO = 1"),
                    {{"V", p.VendaSemEstoque}, {"C", p.ConfirmaSupervisor}});
    }

    void AtualizarContador() {
        Passo("importacao.contador");
        // Without a matching clause, Firebird's update or insert finds the existing row by the
        // table's primary key. Rows missing from the source are not removed.
        Etapa(
            QStringLiteral("tb_contador: Preenchendo dados do contador..."),
            QStringLiteral("tb_contador: Atualizados %1 registro(s)."), QStringLiteral("AtualizarContador"),
            Fonte(QStringLiteral("select ID_CONTADOR, NOME, CRC, CPF, CNPJ, ENDERECO, NUMERO, COMPLEMENTO, BAIRRO, "
                                 "CIDADE, UF, CEP, FONE, EMAIL from tb_contador")),
            QStringLiteral("update or insert into TB_CONTADOR (ID_CONTADOR, NOME, CRC, CPF, CNPJ, ENDERECO, NUMERO, "
                           "COMPLEMENTO, BAIRRO, CIDADE, UF, CEP, FONE, EMAIL) values (:ID, :NOME, :CRC, :CPF, :CNPJ, "
                           ":ENDERECO, :NUMERO, :COMPLEMENTO, :BAIRRO, :CIDADE, :UF, :CEP, :FONE, :EMAIL)"),
            [](TComando& c, const TRegistro& r) {
                TDadosContadorImportado d;
                d.Codigo = r.Inteiro("ID_CONTADOR");
                d.Nome = r.Texto("NOME");
                d.CRC = r.Texto("CRC");
                d.CPF = r.Texto("CPF");
                d.CNPJ = r.Texto("CNPJ");
                d.Endereco = r.Texto("ENDERECO");
                d.Numero = r.Texto("NUMERO");
                d.Complemento = r.Texto("COMPLEMENTO");
                d.Bairro = r.Texto("BAIRRO");
                d.Cidade = r.Texto("CIDADE");
                d.UF = r.Texto("UF");
                d.CEP = r.Texto("CEP");
                d.Telefone = r.Texto("FONE");
                d.Email = r.Texto("EMAIL");
                // Cuts the texts to their widths and trims the rest before any parameter is set.
                // The parameters are then taken from d and not from r; otherwise the untouched
                // text would be written.
                d = NormalizarContadorImportado(d);
                c.Definir(QStringLiteral("ID"), d.Codigo);
                c.Definir(QStringLiteral("NOME"), d.Nome);
                c.Definir(QStringLiteral("CRC"), d.CRC);
                c.Definir(QStringLiteral("CPF"), d.CPF);
                c.Definir(QStringLiteral("CNPJ"), d.CNPJ);
                c.Definir(QStringLiteral("ENDERECO"), d.Endereco);
                c.Definir(QStringLiteral("NUMERO"), d.Numero);
                c.Definir(QStringLiteral("COMPLEMENTO"), d.Complemento);
                c.Definir(QStringLiteral("BAIRRO"), d.Bairro);
                c.Definir(QStringLiteral("CIDADE"), d.Cidade);
                c.Definir(QStringLiteral("UF"), d.UF);
                c.Definir(QStringLiteral("CEP"), d.CEP);
                c.Definir(QStringLiteral("FONE"), d.Telefone);
                c.Definir(QStringLiteral("EMAIL"), d.Email);
                return true;
            });
    }

    void AtualizarOperadores() {
        Passo("importacao.usuario");
        const QString chave = M.FAmbiente.ChaveSenhas;
        // The back-office password is turned back into text with the key, and only its stored form
        // goes into TB_USUARIO. The key is copied into the closure, so the filler does not need
        // the module.
        Etapa(QStringLiteral("tb_usuario: Preenchendo dados do usuário..."),
              QStringLiteral("tb_usuario: Atualizados %1 registro(s)."), QStringLiteral("AtualizarOperadores"),
              Fonte(QStringLiteral("select USU_IDUSUARIO, USU_TIPO, USU_APELIDO, USU_SENHA, USU_ATIVO from TBUSUARIO")),
              QStringLiteral("update or insert into TB_USUARIO (ID_USUARIO, TIPO, NOME, SENHA, ATIVO) "
                             "values (:ID, :TIPO, :NOME, :SENHA, :ATIVO)"),
              [chave](TComando& c, const TRegistro& r) {
                  c.Definir(QStringLiteral("ID"), r.Inteiro("USU_IDUSUARIO"));
                  c.Definir(QStringLiteral("TIPO"), ConverterTipoUsuario(r.Texto("USU_TIPO")));
                  c.Definir(QStringLiteral("NOME"), Aparado(r, "USU_APELIDO"));
                  // Without the key nothing decodes, so no usable password is stored.
                  c.Definir(QStringLiteral("SENHA"),
                            SenhaArmazenada(Infraestrutura::EmbaralharTextoHex(1, r.Texto("USU_SENHA"), chave)));
                  c.Definir(QStringLiteral("ATIVO"), r.Valor("USU_ATIVO"));
                  return true;
              });
    }

    void AtualizarGarcom() {
        Passo("importacao.garcom");
        Etapa(QStringLiteral("tb_garcom: Preenchendo dados do garcom..."),
              QStringLiteral("tb_garcom: Atualizados %1 registro(s)."), QStringLiteral("AtualizarGarcom"),
              Fonte(QStringLiteral(
                  "select ID_GARCOM, NOME, SENHA, PODE_CANCELAR, PODE_TRANSFERIR, PODE_REIMPRIMIR from TB_GARCOM")),
              QStringLiteral("update or insert into TB_GARCOM (ID_GARCOM, NOME, SENHA, PODE_CANCELAR, PODE_TRANSFERIR, "
                             "PODE_REIMPRIMIR) values (:ID, :NOME, :SENHA, :C, :T, :R)"),
              [](TComando& c, const TRegistro& r) {
                  c.Definir(QStringLiteral("ID"), r.Inteiro("ID_GARCOM"));
                  c.Definir(QStringLiteral("NOME"), Aparado(r, "NOME"));
                  // The waiter's password is trimmed and goes straight to its stored form, with no
                  // key involved, unlike the users' one. A password made only of blanks counts as
                  // empty and gives the form without a usable password.
                  c.Definir(QStringLiteral("SENHA"), SenhaArmazenada(Aparado(r, "SENHA")));
                  c.Definir(QStringLiteral("C"), Aparado(r, "PODE_CANCELAR"));
                  c.Definir(QStringLiteral("T"), Aparado(r, "PODE_TRANSFERIR"));
                  c.Definir(QStringLiteral("R"), Aparado(r, "PODE_REIMPRIMIR"));
                  return true;
              });
    }

    void AtualizarFinalizadora() {
        Passo("importacao.finalizadora");
        Etapa(QStringLiteral("tb_finalizadora: Preenchendo dados de finalizadoras..."),
              QStringLiteral("tb_finalizadora: Atualizados %1 registro(s)."), QStringLiteral("AtualizarFinalizadora"),
              Fonte(QStringLiteral("select FIN_IDFINALIZADORA, FIN_TIPO, FIN_DESCRICAO, FIN_GAVETA, FIN_SUPERVISOR, "
                                   "FIN_TEF, FIN_TROCO, FIN_TROCOMAXIMO, FIN_SOLCLIENTE, FIN_IDPGTO_NFCE "
                                   "from TBFINALIZADORA")),
              QStringLiteral("update or insert into TB_FINALIZADORA (ID_FINALIZADORA, TIPO, DESCRICAO, ABRIR_GAVETA, "
                             "SOLICITAR_SUPERVISOR, SOLICITAR_TEF, PERMITIR_TROCO, VL_MAXIMO_TROCO, SOLICITAR_CLIENTE, "
                             "ID_PGTO_NFCE) values (:ID, :TIPO, :DESCRICAO, :GAVETA, :SUPERVISOR, :TEF, :TROCO, "
                             ":TROCOMAXIMO, :CLIENTE, :NFCE)"),
              [](TComando& c, const TRegistro& r) {
                  TDadosFinalizadoraImportada d;
                  d.Codigo = r.Inteiro("FIN_IDFINALIZADORA");
                  // The type arrives as text. A value that is not an integer raises here, and with
                  // it the load is undone, so a payment form is never stored with a guessed type.
                  d.Tipo = InteiroDeTexto(r.Texto("FIN_TIPO"));
                  d.CodigoFiscal = r.Inteiro("FIN_IDPGTO_NFCE");
                  d.Descricao = r.Texto("FIN_DESCRICAO");
                  d.Gaveta = r.Texto("FIN_GAVETA");
                  d.Supervisor = r.Texto("FIN_SUPERVISOR");
                  d.TEF = r.Texto("FIN_TEF");
                  d.Troco = r.Texto("FIN_TROCO");
                  d.SolicitarCliente = r.Texto("FIN_SOLCLIENTE");
                  d.TrocoMaximo = r.Real("FIN_TROCOMAXIMO");
                  d = NormalizarFinalizadoraImportada(d);
                  c.Definir(QStringLiteral("ID"), d.Codigo);
                  c.Definir(QStringLiteral("TIPO"), d.Tipo);
                  c.Definir(QStringLiteral("DESCRICAO"), d.Descricao);
                  c.Definir(QStringLiteral("GAVETA"), d.Gaveta);
                  c.Definir(QStringLiteral("SUPERVISOR"), d.Supervisor);
                  c.Definir(QStringLiteral("TEF"), d.TEF);
                  c.Definir(QStringLiteral("TROCO"), d.Troco);
                  // The limit is taken from the row as currency and not from d.TrocoMaximo, which
                  // is a double. Changing the field in the structure therefore does not change
                  // what is stored.
                  c.Definir(QStringLiteral("TROCOMAXIMO"), r.Moeda("FIN_TROCOMAXIMO"));
                  c.Definir(QStringLiteral("CLIENTE"), d.SolicitarCliente);
                  c.Definir(QStringLiteral("NFCE"), d.CodigoFiscal);
                  return true;
              });
    }

    void AtualizarParcelamentos() {
        Passo("importacao.parcelamento");
        // Works without Etapa: there are no log lines, and the statement is prepared before the
        // source is read. With no rows it is simply not run, and an error passes straight to the
        // frame.
        TComando ins = Tx.Preparar(QStringLiteral(
            "update or insert into TB_PARCELAMENTO (ID_PARCELAMENTO, DESCRICAO, PRIMEIRA_AVISTA, DIFERENCA_1PARCELA, "
            "QT_PARCELA, INTERVALO) values (:ID, :D, :P, :DIF, :Q, :I) matching (ID_PARCELAMENTO)"));
        for (const TRegistro& r :
             Linhas(Leitura, QStringLiteral("select PRC_IDPARCELAMENTO, PRC_DESCRICAO, "
                                            "PRC_PRIMEIRAAVISTA, PRC_DIFERENCA1PARCELA, "
                                            "PRC_QUANTPARCELAS, PRC_INTERVALO from TBPARCELAMENTO"))) {
            ins.Definir(QStringLiteral("ID"), r.Inteiro("PRC_IDPARCELAMENTO"));
            ins.Definir(QStringLiteral("D"), r.Valor("PRC_DESCRICAO"));
            ins.Definir(QStringLiteral("P"), r.Valor("PRC_PRIMEIRAAVISTA"));
            ins.Definir(QStringLiteral("DIF"), r.Valor("PRC_DIFERENCA1PARCELA"));
            ins.Definir(QStringLiteral("Q"), r.Inteiro("PRC_QUANTPARCELAS"));
            ins.Definir(QStringLiteral("I"), r.Inteiro("PRC_INTERVALO"));
            ins.Executar();
        }
    }

    void AtualizarClientes() {
        Passo("importacao.cliente");
        // Customers are first all set to 'B' and then written again from the source. With 1, 2 and
        // 3 stored and only 1 and 3 received, customer 2 stays 'B', while 1 and 3 take the
        // situation that was sent. Nobody is deleted, and a failure brings the earlier situations
        // back with the transaction.
        M.IniciarCronometro();
        M.RegistrarEtapa(QStringLiteral("tb_cliente: Desativando clientes já cadastrados..."), false);
        // This try covers only the blocking statement. Etapa logs its own errors, so wrapping it
        // as well would log the same failure twice.
        try {
            Tx.Executar(QStringLiteral("update TB_CLIENTE set SITUACAO = 'B'"));
        } catch (const std::exception& e) {
            M.RegistrarEtapa(QStringLiteral("ERRO \"TdtmAtualizarDados.AtualizarClientes\": ") + MensagemExcecao(e),
                             true);
            throw;
        }
        Etapa(
            QStringLiteral("tb_cliente: Preenchendo dados de clientes..."),
            QStringLiteral("tb_cliente: Atualizados %1 registro(s)."), QStringLiteral("AtualizarClientes"),
            [this] { return Clientes; },
            QStringLiteral("update or insert into TB_CLIENTE (ID_CLIENTE, SITUACAO, NOME, VL_LIMITE, TIPO_PESSOA, "
                           "CPF_CNPJ, TELEFONE, ENDERECO, COMPLEMENTO, BAIRRO, CIDADE, UF, CEP, DT_ALTERACAO, "
                           "OBSERVACAO) values (:ID, :SITUACAO, :NOME, :LIMITE, :TIPO, :DOC, :FONE, :ENDERECO, "
                           ":COMPLEMENTO, :BAIRRO, :CIDADE, :UF, :CEP, CURRENT_TIMESTAMP, :OBS)"),
            [](TComando& c, const TRegistro& r) {
                TDadosClienteImportado d;
                d.Codigo = r.Inteiro("CLI_CODCLIENTE");
                d.Limite = r.Moeda("CLI_VLRLIMITE");
                d.Situacao = r.Texto("CLI_SITUACAO");
                d.Nome = r.Texto("CLI_NOME");
                d.TipoPessoa = r.Texto("CLI_TPPESSOA");
                d.Documento = r.Texto("CLI_CPFCNPJ");
                d.Telefone = r.Texto("CLI_FONE");
                d.Endereco = r.Texto("CLI_ENDERECO");
                d.Complemento = r.Texto("CLI_COMPLEMENTO");
                d.Bairro = r.Texto("CLI_BAIRRO");
                d.Cidade = r.Texto("CLI_CIDADE");
                d.UF = r.Texto("CLI_UF");
                d.CEP = r.Texto("CLI_CEP");
                d.Observacao = r.Texto("CLI_OBSERVACAO");
                // Besides trimming and cutting, this turns the situation into "L" or "B" and pads
                // the document and telephone with zeros, so the values set below are the
                // terminal's and not the source's.
                d = NormalizarClienteImportado(d);
                c.Definir(QStringLiteral("ID"), d.Codigo);
                c.Definir(QStringLiteral("SITUACAO"), d.Situacao);
                c.Definir(QStringLiteral("NOME"), d.Nome);
                c.Definir(QStringLiteral("LIMITE"), d.Limite);
                c.Definir(QStringLiteral("TIPO"), d.TipoPessoa);
                c.Definir(QStringLiteral("DOC"), d.Documento);
                c.Definir(QStringLiteral("FONE"), d.Telefone);
                c.Definir(QStringLiteral("ENDERECO"), d.Endereco);
                c.Definir(QStringLiteral("COMPLEMENTO"), d.Complemento);
                c.Definir(QStringLiteral("BAIRRO"), d.Bairro);
                c.Definir(QStringLiteral("CIDADE"), d.Cidade);
                c.Definir(QStringLiteral("UF"), d.UF);
                c.Definir(QStringLiteral("CEP"), d.CEP);
                c.Definir(QStringLiteral("OBS"), d.Observacao);
                return true;
            });
    }

    void AtualizarProdutos();

    void AtualizarTabelaIBPT() {
        Passo("importacao.ibpt");
        // Set by the filler through a reference, which is valid because Etapa calls it before
        // returning. It tells the code below whether the source had rows, something Etapa itself
        // does not report.
        bool comItens = false;
        Etapa(QStringLiteral("tb_ibpt: Preenchendo dados da tabela IBPT..."),
              QStringLiteral("tb_ibpt: Atualizados %1 registro(s)."), QStringLiteral("AtualizarTabelaIBPT"),
              Fonte(QStringLiteral("select TABELA, CODIGO, EX, CEST, ALI_NACIONAL, ALI_IMPORTADO, ALI_ESTADUAL, "
                                   "ALI_MUNICIPAL from TB_IBPT where TABELA = 0 and ATIVO = 'S'")),
              QStringLiteral("update or insert into TB_IBPT (TABELA, CODIGO, EX, CEST, ALI_NACIONAL, ALI_IMPORTADO, "
                             "ALIQ_ESTADUAL, ALIQ_MUNICIPAL) values (:TABELA, :CODIGO, :EX, :CEST, :N, :I, :E, :M)"),
              [&comItens](TComando& c, const TRegistro& r) {
                  comItens = true;
                  c.Definir(QStringLiteral("TABELA"), r.Inteiro("TABELA"));
                  c.Definir(QStringLiteral("CODIGO"), r.Valor("CODIGO"));
                  // EX is part of the key and never null locally.
                  c.Definir(QStringLiteral("EX"), r.Texto("EX"));
                  c.Definir(QStringLiteral("CEST"), r.Valor("CEST"));
                  c.Definir(QStringLiteral("N"), r.Valor("ALI_NACIONAL"));
                  c.Definir(QStringLiteral("I"), r.Valor("ALI_IMPORTADO"));
                  c.Definir(QStringLiteral("E"), r.Valor("ALI_ESTADUAL"));
                  c.Definir(QStringLiteral("M"), r.Valor("ALI_MUNICIPAL"));
                  return true;
              });
        // Without items the control row is not touched either, so the local validity and version
        // keep describing the local items.
        if (!comItens) return;
        // This part runs outside Etapa and needs its own logging. As there, the error passes on,
        // so items and control row are kept or undone together.
        try {
            const auto controle = Leitura.ConsultarRegistro(QStringLiteral(
                "select ID, VIGENCIA_INICIO, VIGENCIA_FIM, CHAVE, VERSAO, FONTE from TB_IBPT_TABELA where id = 1"));
            // No control row in the back office: the local one stays as it was.
            if (!controle) return;
            // The ID is fixed at 1 and there is no matching clause, so the primary key decides
            // between insert and update, and a repeated load replaces the same control row.
            Tx.Executar(
                QStringLiteral("update or insert into TB_IBPT_TABELA (ID, VIGENCIA_INICIO, VIGENCIA_FIM, CHAVE, "
                               "VERSAO, FONTE) values (1, :I, :F, :C, :V, :FO)"),
                {{"I", controle->Valor("VIGENCIA_INICIO")},
                 {"F", controle->Valor("VIGENCIA_FIM")},
                 {"C", controle->Valor("CHAVE")},
                 {"V", controle->Valor("VERSAO")},
                 {"FO", controle->Valor("FONTE")}});
            M.RegistrarEtapa(QStringLiteral("tb_ibpt: Atualizados registro de controle."), false);
        } catch (const std::exception& e) {
            M.RegistrarEtapa(QStringLiteral("ERRO \"TdtmAtualizarDados.AtualizarTabelaIBPT\": ") + MensagemExcecao(e),
                             true);
            throw;
        }
    }

    // Runs between the start and the commit of the local transaction. The order is fixed, and an
    // exception in one step skips the rest and undoes the earlier ones, so the terminal sees
    // either the whole load or none of it. The steps here insert, update or change a status; none
    // of them deletes rows.
    void AplicarCadastros() {
        AtualizarEmpresas();
        AtualizarParametrosVenda();
        AtualizarContador();
        AtualizarOperadores();
        AtualizarGarcom();
        AtualizarFinalizadora();
        AtualizarParcelamentos();
        AtualizarClientes();
        AtualizarProdutos();
        Passo("importacao.rtc");
        // Receives the same two transactions as the other steps, so the tax batch is published by
        // the same commit. It also locks the control row, which stays locked until that commit,
        // the IBPT step included.
        CarregarRTCRetaguarda(&Tx, &Leitura);
        AtualizarTabelaIBPT();
        Passo("importacao.fim");
    }
};

// Switches the stored products off, reads the codes, references and grids, and only then writes
// the products followed by those three dependent tables. It frames itself instead of using Etapa
// because it has several sources and targets under one error line.
void TDtmAutomacaoImportar::TCarga::AtualizarProdutos() {
    Passo("importacao.produto");
    M.IniciarCronometro();
    const auto erro = [this](const std::exception& e) {
        M.RegistrarEtapa(QStringLiteral("ERRO \"TdtmAtualizarDados.AtualizarProdutos\": ") + MensagemExcecao(e), true);
    };
    try {
        M.RegistrarEtapa(QStringLiteral("tb_produto: Desativando produtos já cadastrados..."), false);
        // The control object is optional; when it is null, both the count here and the
        // registration after the writing are skipped.
        const Fiscal::TControleInEx* controle = M.FAmbiente.Controle.get();
        // Must be counted before the products are written, because the difference afterwards gives
        // the number of inserted rows. Switching products off does not alter it.
        const qint64 antes = controle ? controle->GetCountTabela(Tx, QStringLiteral("TB_PRODUTO")) : 0;
        // A product that is not received again stays 'N'. One that is received takes the source's
        // PROD_ATIVO, which may itself be inactive.
        Tx.Executar(QStringLiteral("update TB_PRODUTO set ATIVO = 'N'"));
        M.RegistrarEtapa(QStringLiteral("tb_produto: Preenchendo dados de produtos para importação..."), false);

        M.RegistrarEtapa(QStringLiteral("tb_ean: Preenchendo dados de GTIN para importação..."), false);
        // The codes are checked while reading, so the list holds only accepted ones, and its size
        // is the number logged at the end.
        std::vector<Vendas::TDadosEANImportado> eans;
        for (const TRegistro& r :
             Linhas(Leitura, QStringLiteral("select TBEAN.EAN_IDPRODUTO, EAN_CODEAN, EAN_IDUNIDADE, EAN_MULTIPLICADOR "
                                            "from TBEAN join TBPRODUTO on PROD_IDPRODUTO = EAN_IDPRODUTO") +
                                 CondicaoProdutoVendido +
                                 QStringLiteral(" and EAN_CODEAN is not null and trim(EAN_CODEAN) <> '' "
                                                "and char_length(TBEAN.EAN_CODEAN) >= 8"))) {
            Vendas::TDadosEANImportado d;
            // Fills d and returns whether the code can be used. A rejected code is left out
            // without a log line and does not stop the load.
            if (Vendas::CriarEANImportado(r.Texto("EAN_CODEAN"), r.Inteiro("EAN_IDPRODUTO"), r.Texto("EAN_IDUNIDADE"),
                                          r.Inteiro("EAN_MULTIPLICADOR"), d))
                eans.push_back(d);
        }
        M.RegistrarEtapa(QStringLiteral("TB_PRODUTO_REFERENCIA: Preenchendo dados de REFERENCIAS para importação..."),
                         false);
        // References and grids are read in the same reading transaction as the products, so they
        // belong to the same state of the back office.
        const auto referencias =
            Linhas(Leitura, QStringLiteral("select TB_PRODUTO_REFERENCIA.ID_PRODUTO, REFERENCIA from "
                                           "TB_PRODUTO_REFERENCIA join tbproduto on PROD_IDPRODUTO = ID_PRODUTO") +
                                CondicaoProdutoVendido);
        M.RegistrarEtapa(QStringLiteral("TB_PRODUTO_GRADE: Preenchendo dados de GRADES para importação..."), false);
        const auto grades =
            Linhas(Leitura, QStringLiteral("select TB_PRODUTO_GRADE.ID_GRADE, ID_PRODUTO, COR, TAMANHO, QT_ESTOQUE, "
                                           "QT_ENTRADAS, QT_SAIDAS from TB_PRODUTO_GRADE join tbproduto on "
                                           "PROD_IDPRODUTO = ID_PRODUTO") +
                                CondicaoProdutoVendido);
        // Logged as a final line, so the stopwatch freezes here. The product, GTIN, reference and
        // grid lines that follow in this step show this same time, which is that of the reading
        // phase.
        M.RegistrarEtapa(QStringLiteral("Iniciando atualização de dados..."), true);

        TComando ins = Tx.Preparar(QStringLiteral(
            "update or insert into TB_PRODUTO (ID_PRODUTO, ATIVO, DESCRICAO, DEPARTAMENTO, SECAO, UNIDADE, "
            "VL_UNITARIO, "
            "ALIQUOTA_TIPO, ALIQUOTA_VALOR, TIPO_PRODUCAO, TIPO_ARREDONDAMENTO, BALANCA, PESADO, UTILIZA_3DECIMAIS, "
            "PRODUTO_COMPOSTO, CST, NCM, LOCALIZACAO, REFERENCIA, QT_ESTOQUE, DT_ALTERACAO, ALIQ_APROX_IMPOSTOS, "
            "DESCRICAO_DEPARTAMENTO, DESCRICAO_SECAO, IMPRIME_COZINHA, IMPRIME_COPA, PIS_CST, PIS_BC, PIS_ALIQ, "
            "COFINS_CST, COFINS_BC, COFINS_ALIQ, ORIGEM, CFOP, CSOSN, CEST, CPRODANP, MENSAGEM_SECAO, GAS_PGLP, "
            "GAS_PGNN, GAS_PGNI, GAS_VPART, TRIB_GTIN, TRIB_UNID, TRIB_QT, CCLASSTRIB, ALIQ_CBS, ALIQ_IBSMUN, "
            "ALIQ_IBSUF) values (:ID_PRODUTO, :ATIVO, :DESCRICAO, :DEPARTAMENTO, :SECAO, :UNIDADE, :VL_UNITARIO, "
            ":ALIQUOTA_TIPO, :ALIQUOTA_VALOR, 'T', 'T', :BALANCA, :PESADO, :UTILIZA_3DECIMAIS, 'N', :CST, :NCM, "
            ":LOCALIZACAO, :REFERENCIA, :QT_ESTOQUE, CURRENT_TIMESTAMP, :ALIQ_APROX_IMPOSTOS, :DESCRICAO_DEPARTAMENTO, "
            ":DESCRICAO_SECAO, :IMPRIME_COZINHA, :IMPRIME_COPA, :PIS_CST, :PIS_BC, :PIS_ALIQ, :COFINS_CST, :COFINS_BC, "
            ":COFINS_ALIQ, :ORIGEM, :CFOP, :CSOSN, :CEST, :CPRODANP, :MENSAGEM_SECAO, :GAS_PGLP, :GAS_PGNN, :GAS_PGNI, "
            ":GAS_VPART, :TRIB_GTIN, :TRIB_UNID, :TRIB_QT, :CCLASSTRIB, :ALIQ_CBS, :ALIQ_IBSMUN, :ALIQ_IBSUF)"));
        // Shortens the calls below: converts the parameter's name and passes the value to the
        // single prepared statement, which is run again for each product.
        const auto definir = [&ins](const char* p, const TValor& v) { ins.Definir(QString::fromLatin1(p), v); };
        // Uses the rows fetched before the local transaction began, so no product query runs while
        // the terminal's tables are being changed.
        for (const TRegistro& r : Produtos) {
            definir("ID_PRODUTO", r.Inteiro("PROD_CODPRODUTO"));
            definir("ATIVO", Aparado(r, "PROD_ATIVO"));
            definir("DESCRICAO", Aparado(r, "PROD_DESCRICAO"));
            // The department's code as decimal text: the checkout reads it as text.
            definir("DEPARTAMENTO", QString::number(r.Inteiro("PROD_IDDEPARTAMENTO")));
            definir("SECAO", r.Inteiro("PROD_IDSECAO"));
            definir("UNIDADE", Aparado(r, "PROD_UNIDADE"));
            definir("VL_UNITARIO", r.Valor("PROD_VLRVENDA"));
            // The tax value is handed over as a closure, so PROD_IMPOSTO is read only if the
            // function calls it for the given tax type.
            const Retaguarda::TAliquotaProdutoImportada aliquota = Retaguarda::CriarAliquotaProdutoImportada(
                r.Texto("PROD_TPTRIBUTACAO"), [&r] { return r.Real("PROD_IMPOSTO"); });
            definir("ALIQUOTA_TIPO", aliquota.Tipo);
            definir("ALIQUOTA_VALOR", aliquota.Valor);
            definir("BALANCA", Aparado(r, "PROD_BALANCA"));
            definir("PESADO", Aparado(r, "PROD_PESADO"));
            definir("UTILIZA_3DECIMAIS", Aparado(r, "PROD_UTIL3DECIMAIS"));
            definir("CST", Aparado(r, "PROD_CST"));
            definir("NCM", Aparado(r, "PROD_NCM"));
            definir("LOCALIZACAO", Aparado(r, "PROD_LOCALIZACAO"));
            definir("REFERENCIA", Aparado(r, "PROD_REFERENCIA"));
            definir("QT_ESTOQUE", r.Valor("PROD_ESTOQUE"));
            definir("ALIQ_APROX_IMPOSTOS", r.Valor("PROD_ALIQ_APROX"));
            definir("DESCRICAO_DEPARTAMENTO", Aparado(r, "PROD_DEPARTAMENTO"));
            definir("DESCRICAO_SECAO", Aparado(r, "PROD_SECAO"));
            definir("IMPRIME_COZINHA", Aparado(r, "PROD_IMPRIME_COZINHA"));
            definir("IMPRIME_COPA", Aparado(r, "PROD_IMPRIME_COPA"));
            definir("PIS_CST", Aparado(r, "PROD_PIS_CST"));
            definir("PIS_BC", r.Valor("PROD_PIS_BC"));
            definir("PIS_ALIQ", r.Valor("PROD_PIS_ALIQUOTA"));
            definir("COFINS_CST", Aparado(r, "PROD_COFINS_CST"));
            definir("COFINS_BC", r.Valor("PROD_COFINS_BC"));
            definir("COFINS_ALIQ", r.Valor("PROD_COFINS_ALIQUOTA"));
            definir("ORIGEM", r.Inteiro("PROD_ORIGEM"));
            definir("CFOP", r.Inteiro("PROD_CFOP"));
            definir("CSOSN", Aparado(r, "PROD_CSOSN"));
            definir("CEST", Aparado(r, "PROD_CEST"));
            definir("CPRODANP", r.Inteiro("PROD_CODANP"));
            definir("MENSAGEM_SECAO", r.Valor("PROD_SECAO_MENSAGEM"));
            definir("GAS_PGLP", r.Valor("PROD_GAS_PGLP"));
            definir("GAS_PGNN", r.Valor("PROD_GAS_PGNN"));
            definir("GAS_PGNI", r.Valor("PROD_GAS_PGNI"));
            definir("GAS_VPART", r.Valor("PROD_GAS_VPART"));
            definir("TRIB_GTIN", r.Valor("PROD_TRIB_GTIN"));
            definir("TRIB_UNID", r.Valor("PROD_TRIB_UNID"));
            definir("TRIB_QT", r.Valor("PROD_TRIB_QT"));
            // The classification and its three rates go through one function together, and the
            // parameters take its result, not the row's columns.
            const Retaguarda::TRTCCadastroProdutoImportado rtc = Retaguarda::NormalizarCadastroRTCImportado(
                {r.Texto("CCLASSTRIB"), r.Real("ALIQ_CBS"), r.Real("ALIQ_IBSMUN"), r.Real("ALIQ_IBSUF")});
            definir("CCLASSTRIB", rtc.Classificacao);
            definir("ALIQ_CBS", rtc.CBS);
            definir("ALIQ_IBSMUN", rtc.IBSMunicipal);
            definir("ALIQ_IBSUF", rtc.IBSUF);
            ins.Executar();
        }
        M.RegistrarEtapa(QStringLiteral("Produto: Atualizados %1 registro(s).").arg(Produtos.size()), true);
        Passo("importacao.produto_gravado");
        // Only new rows change the count, since an update of an existing product does not. With
        // 100 products before and 103 now, 3 inclusions are registered, in the same transaction as
        // the rows themselves.
        if (controle)
            controle->RegistrarInclusoes(Tx, QStringLiteral("TB_PRODUTO"),
                                         controle->GetCountTabela(Tx, QStringLiteral("TB_PRODUTO")) - antes);

        // The dependent tables come after the products, so the product rows of this load are
        // already in place. An empty list skips both the statement and its log line.
        if (!eans.empty()) {
            TComando e = Tx.Preparar(QStringLiteral("update or insert into TB_PRODUTO_EAN (ID_PRODUTO, EAN, UNIDADE, "
                                                    "MULTIPLICADOR) values (:P, :E, :U, :M)"));
            for (const Vendas::TDadosEANImportado& d : eans) {
                e.Definir(QStringLiteral("P"), d.Produto);
                e.Definir(QStringLiteral("E"), d.Codigo);
                e.Definir(QStringLiteral("U"), d.Unidade);
                e.Definir(QStringLiteral("M"), d.Multiplicador);
                e.Executar();
            }
            M.RegistrarEtapa(QStringLiteral("GTIN: Atualizados %1 registro(s).").arg(eans.size()), true);
        }
        if (!referencias.empty()) {
            // Product and reference together form the matching key. One product can thus hold
            // several references, and receiving the same pair again does not add a second row.
            TComando c =
                Tx.Preparar(QStringLiteral("update or insert into TB_PRODUTO_REFERENCIA (ID_PRODUTO, REFERENCIA) "
                                           "values (:P, :R) matching (ID_PRODUTO, REFERENCIA)"));
            for (const TRegistro& r : referencias) {
                c.Definir(QStringLiteral("P"), r.Inteiro("ID_PRODUTO"));
                c.Definir(QStringLiteral("R"), Aparado(r, "REFERENCIA"));
                c.Executar();
            }
            M.RegistrarEtapa(QStringLiteral("REFERENCIA: Atualizados %1 registro(s).").arg(referencias.size()), true);
        }
        if (!grades.empty()) {
            TComando c = Tx.Preparar(QStringLiteral(
                "update or insert into TB_PRODUTO_GRADE (ID_GRADE, ID_PRODUTO, COR, TAMANHO, QT_ESTOQUE, QT_ENTRADAS, "
                "QT_SAIDAS) values (:G, :P, :C, :T, :E, :EN, :S)"));
            for (const TRegistro& r : grades) {
                // The grid's key is read as 64 bits, unlike the product's, so a large identifier
                // is not cut.
                c.Definir(QStringLiteral("G"), r.Inteiro64("ID_GRADE"));
                c.Definir(QStringLiteral("P"), r.Inteiro("ID_PRODUTO"));
                // As read: trailing blanks included.
                c.Definir(QStringLiteral("C"), r.Valor("COR"));
                c.Definir(QStringLiteral("T"), r.Valor("TAMANHO"));
                c.Definir(QStringLiteral("E"), r.Valor("QT_ESTOQUE"));
                c.Definir(QStringLiteral("EN"), r.Valor("QT_ENTRADAS"));
                c.Definir(QStringLiteral("S"), r.Valor("QT_SAIDAS"));
                c.Executar();
            }
            M.RegistrarEtapa(QStringLiteral("grade: Atualizados %1 registro(s).").arg(grades.size()), true);
        }
    } catch (const std::exception& e) {
        // One handler serves the whole method, so a failure while reading or writing is logged
        // once and then passed on to undo the transaction.
        erro(e);
        throw;
    }
}

TDtmAutomacaoImportar::TDtmAutomacaoImportar(TAmbienteImportacao ambiente) : FAmbiente(std::move(ambiente)) {
    // Started here so that the elapsed time is defined even when a line is logged before the first
    // step restarts the stopwatch.
    FCronometro.start();
}

TDtmAutomacaoImportar::~TDtmAutomacaoImportar() = default;

// Builds a module that carries its own copies of the parameters and the terminal. It then asks
// neither the capture function nor the terminal callback, so it can work away from the thread that
// owns them.
std::unique_ptr<TDtmAutomacaoImportar> TDtmAutomacaoImportar::CreateDestacado(const TParametrosConexao& local,
                                                                              const TParametrosConexao& remoto,
                                                                              int terminal,
                                                                              TAmbienteImportacao ambiente) {
    // Refused before anything is built. The terminal number is needed later to record the
    // verification.
    if (terminal < 1) throw EArgumentException(QStringLiteral("Terminal da carga invalido"));
    auto m = std::make_unique<TDtmAutomacaoImportar>(std::move(ambiente));
    m->FDestacado = true;
    m->FLocalDestacado = local;
    m->FRemotoDestacado = remoto;
    m->FTerminalDestacado = terminal;
    // A detached load never touches the configuration file.
    m->FAmbiente.RegistrarLeitura = nullptr;
    return m;
}

void TDtmAutomacaoImportar::ImportarEmSegundoPlano(const TParametrosConexao& local, const TParametrosConexao& remoto,
                                                   int terminal, TAmbienteImportacao ambiente) {
    // The temporary owns the module until AtualizarTudo returns, then destroys it. Its summary
    // goes with it, so the caller learns the outcome only from the log and from an exception.
    CreateDestacado(local, remoto, terminal, std::move(ambiente))->AtualizarTudo();
}

void TDtmAutomacaoImportar::CapturarConexoes(TParametrosConexao& local, TParametrosConexao& remoto) const {
    // A detached module answers from its copies and never reaches FCapturar.
    if (FDestacado) {
        local = FLocalDestacado;
        remoto = FRemotoDestacado;
        return;
    }
    if (!FCapturar) throw EInvalidOpException(QStringLiteral("Conexoes da carga de cadastros nao configuradas"));
    // The flag selects which connection to capture: false for the local one, true for the back
    // office.
    FCapturar(local, false);
    FCapturar(remoto, true);
}

void TDtmAutomacaoImportar::RegistrarEtapa(const QString& texto, bool final) {
    // A negative FCongelado means that the time is still running. The first final line stores the
    // elapsed time and later lines repeat it, so several final lines in one step show the same
    // duration. The freezing happens even when no log function is set.
    if (FCongelado < 0 && final) FCongelado = FCronometro.nsecsElapsed();
    const qint64 ns = FCongelado >= 0 ? FCongelado : FCronometro.nsecsElapsed();
    if (FAmbiente.RegistrarLog) FAmbiente.RegistrarLog(FormatarDuracaoEtapa(ns) + QStringLiteral(" - ") + texto);
}

void TDtmAutomacaoImportar::AtualizarTudo() {
    // Outside a detached load, the terminal comes from the callback, or is 0 without one. It is
    // used only for the verification record.
    const int terminal = FDestacado ? FTerminalDestacado : (FAmbiente.NumeroTerminal ? FAmbiente.NumeroTerminal() : 0);
    // Cleared at the start, so that a load which fails before its commit does not leave the
    // previous summary in view.
    FResumoUltimaCarga = {};
    TParametrosConexao local, remoto;
    CapturarConexoes(local, remoto);
    // Without a path the back office's address names no database.
    if (BancoDados::TEnderecoBanco::Decompor(remoto.Banco).Caminho.trimmed().isEmpty())
        throw EInvalidOpException(QStringLiteral("Banco de dados da retaguarda nao configurado."));
    TCarga carga(*this, local, remoto);
    // The local connection opens before the verified part because the verification is recorded
    // through it. That way a back office that cannot be reached can still be recorded as a
    // failure.
    carga.Local.Abrir();
    // Set right after opening, before any transaction of the load starts on this connection.
    carga.Local.DefinirVariavelSessao(QString::fromLatin1(Infraestrutura::VariavelChaveSessao), FAmbiente.ChaveSessao);
    const auto log = [this](const QString& texto) {
        if (FAmbiente.RegistrarLog) FAmbiente.RegistrarLog(texto);
    };
    // Receives, in order, how to open the back office, the load, the record of the last reading
    // and the record of the verification. Failures of the last two are only logged, while one of
    // the first two makes the load fail.
    ExecutarAtualizacaoVerificada(
        [&carga] { carga.Remoto.Abrir(); },
        [&] {
            Aplicacao::TResumoProcessamento resumo;
            int produtos = 0, clientes = 0;
            ExecutarCargaCadastros(
                {[&carga] {
                     // Snapshot isolation gives the load one unchanging view of the back office.
                     // Products, customers and the tables read later by the steps agree even if
                     // someone edits them meanwhile.
                     carga.Leitura = carga.Remoto.IniciarTransacao({BancoDados::TIsolamento::Instantaneo, true, 0});
                     carga.Produtos = Linhas(carga.Leitura, SqlProdutos);
                 },
                 [&carga] {
                     // The products' closing also ends the reading transaction shared by the
                     // customers and by the steps. It checks first whether it is active, because
                     // opening may have failed before the transaction started.
                     carga.Produtos.clear();
                     if (carga.Leitura.Ativa()) carga.Leitura.Confirmar();
                 },
                 [&carga] { return !carga.Produtos.empty(); }},
                {[&carga] { carga.Clientes = Linhas(carga.Leitura, SqlClientes); },
                 [&carga] { carga.Clientes.clear(); }, [&carga] { return !carga.Clientes.empty(); }},
                {[&carga] { carga.Tx = carga.Local.IniciarTransacao(); },
                 [&carga] {
                     carga.Tx.Confirmar();
                     // A crash point after the commit: an interruption here finds the master data
                     // already stored, but no summary and no orders yet.
                     PontoFalha("importacao.confirmada");
                 },
                 [&carga] {
                     // The check avoids a rollback when the transaction never started or has
                     // already been committed.
                     if (carga.Tx.Ativa()) carga.Tx.Desfazer();
                 }},
                [&] {
                    // The sizes are copied here because closing the sources empties both lists
                    // before the summary is put together.
                    produtos = int(carga.Produtos.size());
                    clientes = int(carga.Clientes.size());
                    carga.AplicarCadastros();
                });
            resumo.Incluir(Aplicacao::riSucesso, produtos,
                           QStringLiteral("%1 produto(s) atualizado(s).").arg(produtos));
            resumo.Incluir(Aplicacao::riSucesso, clientes,
                           QStringLiteral("%1 cliente(s) atualizado(s).").arg(clientes));
            // Reached only after the commit, so the summary never counts rows that were undone.
            FResumoUltimaCarga = resumo;
            // Runs on the connections and not on the load's transaction, which has already been
            // committed. An exception here therefore fails the verification but does not take the
            // master data back.
            Retaguarda::CarregarPedidosRetaguarda(&carga.Local, &carga.Remoto, FAmbiente.Controle.get());
        },
        [&] {
            if (FDestacado || !FAmbiente.RegistrarLeitura) return;
            // The data is already stored at this point, so a failure to note the reading time must
            // not turn a good load into a failed one.
            try {
                FAmbiente.RegistrarLeitura();
            } catch (const std::exception& e) {
                log(QStringLiteral("Falha ao registrar a ultima leitura: ") + MensagemExcecao(e));
            }
        },
        [&](bool sucesso) {
            // Caught here so that a problem in recording does not replace the load's own error,
            // which is still on its way to the caller.
            try {
                RegistrarVerificacaoRetaguarda(carga.Local, terminal, false, sucesso);
            } catch (const std::exception& e) {
                log(QStringLiteral("Falha ao registrar verificacao da retaguarda: ") + MensagemExcecao(e));
            }
        });
}

// Opens its own back-office connection on each call and never lets a standard exception out. An
// empty result can mean an ID of zero or less, no stored image, or a failed read; only the last is
// logged.
QByteArray TDtmAutomacaoImportar::LoadImagemProduto(int idProduto) {
    if (idProduto <= 0) return {};
    try {
        TParametrosConexao local, remoto;
        // Both sets of parameters are captured because the function delivers them together; only
        // the back office's is used here.
        CapturarConexoes(local, remoto);
        TConexao retaguarda(remoto);
        retaguarda.Abrir();
        TTransacao tx = retaguarda.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        // The bytes are copied into a local value before the transaction is closed, so the result
        // no longer depends on the connection, which ends with this block.
        const QByteArray imagem =
            tx.ConsultarValor(QStringLiteral("select imagem from tb_produto_imagem where id_produto = :id_produto"),
                              {{"id_produto", idProduto}})
                .ComoBinario();
        tx.Confirmar();
        return imagem;
    } catch (const std::exception& e) {
        if (FAmbiente.RegistrarLog)
            FAmbiente.RegistrarLog(QStringLiteral("Leitura da imagem do produto %1: ").arg(idProduto) +
                                   MensagemExcecao(e));
        return {};
    }
}

} // namespace Kestro::PDV::IntegracaoRetaguarda
